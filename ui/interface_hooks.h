#pragma once
// The interface's answers to what the layers under it ask of it (the back end's interface
// texts, direction and windows; the terminal screen's help on the double-tap keys), installed
// once at start, before the back end shows anything.
namespace ui {

void install_interface_hooks();

}  // namespace ui
