#pragma once
// The simulated Mac's hands on the program's own windows, for tests: finding views, clicking,
// typing into the key window and acting while a modal window or alert runs. Each call runs on
// the main thread: the loop's own thread when it runs, else the calling thread pumps it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/kit/controls.h"
#include "platform/kit/view.h"
#include "platform/kit/window.h"

namespace platform::sim {

// Runs fn on the main thread and returns once it ran.
void on_main(const std::function<void()>& fn);

// The first view in the window (depth first) that pick accepts, or none.
std::shared_ptr<View> find_view(const std::shared_ptr<Window>& window,
                                const std::function<bool(View&)>& pick);
// The button with that title, or none.
std::shared_ptr<Button> find_button(const std::shared_ptr<Window>& window,
                                    const std::string& title);
// The first text field (editable or a label) showing that text, or none.
std::shared_ptr<TextField> find_field(const std::shared_ptr<Window>& window,
                                      const std::string& text);

// A click in the middle of the view: mouse down and up through its window.
void click_view(const std::shared_ptr<View>& view);
// A drag of the mouse from one point of the window to another (window coordinates), in steps.
void drag(const std::shared_ptr<Window>& window, Point from, Point to, int steps = 4);
// A key down as the application receives it (local monitors, then the key window).
void press(int key_code, std::uint64_t modifiers = 0, const std::string& characters = "");
// Each character of text as a key down into the key window.
void type_text(const std::string& text);

// Runs fn on the main thread once the loop runs in the modal-panel mode (inside a modal
// window's or an alert's session), and not before.
void when_modal(std::function<void()> fn);

}  // namespace platform::sim
