#pragma once
// How the calendar, reminder and timer tools read a clock time the model wrote ("14:30", "9").
#include <string_view>
#include <vector>

namespace vimbry::tools {

// The text split at ":", empty pieces dropped, each piece trimmed of spaces and tabs, and the
// pieces that read as a whole number (an optional sign and decimal digits) kept in order. A
// piece too long for 64 bits is no number. Each tool applies its own ranges to what is kept.
std::vector<long long> clockNumbers(std::string_view text);

}  // namespace vimbry::tools
