#pragma once
// Where the application lives: a copy under an earlier bundle name renames itself, and a copy
// started from its disk image offers to move itself into Applications. Each check acts only in
// a packaged run and may end this process after starting the copy in the new place.
#include <string_view>

namespace mac {

inline constexpr std::string_view APP_NAME = "Orvessa.app";
inline constexpr std::string_view OLD_APP_NAMES[] = {"Quillane.app", "Kelbrin.app"};

// A bundle named as an earlier version was, outside a disk image, becomes "Orvessa.app" in
// its folder (unless one is there already) and is reopened with `--renamed`; this process
// ends. A refused rename is logged and the copy runs on under its old name.
void rename_old_bundle();

// After such a reopening, registers the login item again on the new path when the program
// starts at login.
void after_rename();

// From a disk image, asks to move into Applications. The new copy is made beside the installed
// one first; only once it is whole are the installed copies ended and removed and the new one
// put in their place, started, and this process ended. A failed copy leaves what was installed
// as it was and the program runs on from the disk image.
void offer_install();

}  // namespace mac
