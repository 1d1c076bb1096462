#pragma once
// A copy started from its disk image offers to move itself into Applications.
namespace mac {

// Nothing unless the program runs from an application bundle on a mounted disk image; there,
// asks, and when the user agrees copies the bundle into Applications, starts that copy and
// ends this process.
void offer_install();

}  // namespace mac
