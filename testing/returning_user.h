#pragma once
// A home whose user has seen this version's walkthrough: a program started there does not open
// it over the windows and keys a test drives.
#include <filesystem>

namespace testing {

// Adds the walkthrough's mark to the settings file in `home`, keeping what the file holds.
void returning_user(const std::filesystem::path& home);

}  // namespace testing
