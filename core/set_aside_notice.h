#pragma once
// Telling the user of a state file that did not read: the program goes on without it, and it is
// kept under a new name beside where it was, to be mended or thrown away.
#include <filesystem>
#include <string>

namespace core {

// The notice's text, in Hebrew or in English.
std::string set_aside_notice(const std::filesystem::path& file, const std::filesystem::path& kept, bool hebrew);

// From now on each file set aside is told once in the run, on the thread that set it aside, as
// a notification titled "Orvessa" in the interface language; those set aside earlier are told now.
void tell_files_set_aside();

}  // namespace core
