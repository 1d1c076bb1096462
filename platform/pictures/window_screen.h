#pragma once
// The program's own windows on the terminal screen: each shown window as a text panel drawn
// from its view tree (labels, fields with the caret or their placeholder, text views, pictures,
// spinners), its buttons and clickable table rows numbered from the top left so a key can press
// them.
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/controls.h"
#include "platform/kit/window.h"

namespace platform::terminal {

// Text with the caret drawn at a range counted in UTF-16 units ("▏" for an empty range, the
// selection in brackets otherwise).
std::string with_caret(const std::string& text, long location, long length);

// The shown windows that are not pop-ups, front-most last, as lines of text ("\r\n" between
// them); empty when there is none. On the main thread.
std::string draw_windows();
// The shown pop-ups (the suggestion's ghost text, the fixes menu, the selection toolbar...) with
// what they show, their highlighted row marked; empty when there is none. On the main thread.
std::string draw_pop_ups();
// What a key presses in the key window, in the order they are numbered (1 first): its buttons,
// and the rows of its tables that act on a click.
std::vector<std::shared_ptr<View>> numbered_views(const std::shared_ptr<Window>& window);
// Presses the key window's button or row number n (from 1), on the main thread; false when
// none.
bool press_numbered_button(int n);

}  // namespace platform::terminal
