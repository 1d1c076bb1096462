#pragma once
// Entries in the main program's debug log, when it keeps one.
#include <string_view>

namespace vimbry {

// Appends "<UTC time> vimbry <line>" and an empty line to the file KELBRIN_DEBUG names, only
// when that file already exists; every failure is ignored.
void debugLog(std::string_view line);

}  // namespace vimbry
