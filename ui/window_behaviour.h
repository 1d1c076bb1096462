#pragma once
// What the windows do alike: turning a layout made from the left into its right-to-left form,
// writing direction that follows the text or the keyboard, the editing shortcuts matched by
// key position (so they work on the Hebrew layout too), the Dock icon while a main window is
// open, and the return to the previous application when the last one closes. On the main
// thread.
#include <memory>
#include <string>

#include "platform/kit/controls.h"
#include "platform/kit/text_view.h"
#include "platform/kit/view.h"
#include "platform/kit/window.h"

namespace ui {

// The view, laid out from the left, laid out right to left: each direct subview moves to
// x = W - x - width and turns right to left; plain views are mirrored the same way inside.
void mirror(const std::shared_ptr<platform::View>& view);

namespace detail {
// Sets the field's writing direction, alignment and placeholder (an English key of the Hebrew
// table) from its text, or from the keyboard when the text has no letter.
void _follow_keyboard(const std::shared_ptr<platform::TextField>& field,
                      const std::string& placeholder);
// True when the key event was one of the editing shortcuts (Command with C, V, X, A or Z by
// key position, Shift-Z redoing) and was handled. `whole`, when given and the first responder
// with nothing selected, is copied whole.
bool _edit_key(const platform::Window& window, const platform::AppEvent& event,
               const std::shared_ptr<platform::TextView>& whole = nullptr);
// A main window opened (true) or closed (false): a Dock icon while the text tools window,
// the chat or a modal window (Settings) is open.
void _in_dock(bool shown);
// The visible frame of the screen under the mouse pointer, or of the main screen without one.
platform::Rect _visible_frame_under_pointer();
// After a window closed: the modal window back in front, or the application hidden when
// none of the clipboard, text tools and chat windows is open.
void _hide_app();
}  // namespace detail

}  // namespace ui
