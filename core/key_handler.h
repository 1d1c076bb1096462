#pragma once
// The handlers of every key pressed and released and every mouse click anywhere: they keep
// the word being typed and the last characters typed, track the modifier keys, fire the
// double-tap shortcuts, take back the last automatic fix on Command-Z, cancel long work on
// Esc and queue the field's check at each word's end.
//
// They run on the listeners' threads inside the system's event tap, for every key typed in
// every application: they only update the controller's fields, call back-end operations that
// return at once, and queue everything slow on the worker.
#include "core/backend_types.h"
#include "core/features.h"

namespace core {

class TextControl;

void on_press(TextControl& c, const Key& key, bool injected = false);
void on_release(TextControl& c, const Key& key, bool injected = false);
void on_click(TextControl& c, double x, double y, MouseButton button, bool pressed);

// The controller's handlers and shortcut runner.
void install_key_handler(Features& features);

}  // namespace core
