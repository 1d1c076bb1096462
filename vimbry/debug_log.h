#pragma once
// Entries in the main program's debug log, when it keeps one.
#include <string>
#include <string_view>
#include <vector>

namespace vimbry {

// Appends "<UTC time> vimbry <line>" and an empty line to the file KELBRIN_DEBUG names, only
// when that file already exists; "0" there is the log switched off. Every failure is ignored.
void debugLog(std::string_view line);

// A list as the log writes it: each text in double quotes, separated by a comma and a blank,
// in brackets ("[]" when empty).
std::string quotedList(const std::vector<std::string>& texts);

}  // namespace vimbry
