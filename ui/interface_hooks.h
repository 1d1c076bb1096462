#pragma once
// The interface's answers to what the layers under it ask of it besides its windows and
// pop-ups (the text window following the keyboard's layout, the terminal screen's help on the
// double-tap keys), installed once at start, before the back end shows anything.
namespace ui {

void install_interface_hooks();

}  // namespace ui
