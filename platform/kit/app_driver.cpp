#include "platform/kit/app_driver.h"

#include <future>

#include "base/text.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"

namespace platform::sim {

void on_main(const std::function<void()>& fn) {
  RunLoop& loop = main_run_loop();
  if (loop.is_main_thread()) return fn();
  if (loop.running()) {
    std::promise<void> done;
    loop.perform([&] {
      fn();
      done.set_value();
    });
    done.get_future().wait();
    return;
  }
  bool ran = false;
  loop.perform([&] {
    fn();
    ran = true;
  });
  while (!ran && loop.run_pending()) {
  }
}

std::shared_ptr<View> find_view(const std::shared_ptr<Window>& window,
                                const std::function<bool(View&)>& pick) {
  auto found = find_views(window->content_view(), pick);
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<Button> find_button(const std::shared_ptr<Window>& window,
                                    const std::string& title) {
  return std::static_pointer_cast<Button>(find_view(window, [&](View& v) {
    auto* b = dynamic_cast<Button*>(&v);
    return b && b->title == title;
  }));
}

std::shared_ptr<TextField> find_field(const std::shared_ptr<Window>& window,
                                      const std::string& text) {
  return std::static_pointer_cast<TextField>(find_view(window, [&](View& v) {
    auto* f = dynamic_cast<TextField*>(&v);
    return f && f->string_value() == text;
  }));
}

void click_view(const std::shared_ptr<View>& view) {
  on_main([&] {
    auto window = view->window();
    if (!window) return;
    Rect f = view->frame();
    Point centre = view->convert_to_window({f.width / 2, f.height / 2});
    AppEvent e;
    e.window = window;
    e.location_in_window = centre;
    e.type = AppEvent::LeftMouseDown;
    window->send_event(e);
    e.type = AppEvent::LeftMouseUp;
    window->send_event(e);
    // A button's action goes with the mouse up over it.
    if (auto b = std::dynamic_pointer_cast<Button>(view)) b->perform_click();
  });
}

void drag(const std::shared_ptr<Window>& window, Point from, Point to, int steps) {
  on_main([&] {
    AppEvent e;
    e.window = window;
    e.type = AppEvent::LeftMouseDown;
    e.location_in_window = from;
    window->send_event(e);
    // Points of the window as it stood at the mouse down: the pointer moves on the screen.
    Rect start = window->frame();
    for (int i = 1; i <= steps; ++i) {
      Rect now = window->frame();
      double sx = start.x + from.x + (to.x - from.x) * i / steps;
      double sy = start.y + from.y + (to.y - from.y) * i / steps;
      e.type = AppEvent::LeftMouseDragged;
      e.location_in_window = {sx - now.x, sy - now.y};
      window->send_event(e);
    }
    e.type = AppEvent::LeftMouseUp;
    window->send_event(e);
  });
}

void press(int key_code, std::uint64_t modifiers, const std::string& characters) {
  on_main([&] {
    AppEvent e;
    e.key_code = key_code;
    e.modifier_flags = modifiers;
    e.characters = characters;
    e.characters_ignoring_modifiers = characters;
    application::dispatch_key(e);
  });
}

void type_text(const std::string& text) {
  constexpr int NO_KEY = 0xFF;  // a character typed by no key of its own
  for (char32_t c : base::text::to_u32(text))
    press(c == U'\n' ? KEY_RETURN : c == U'\t' ? KEY_TAB : NO_KEY, 0, base::text::from_cp(c));
}

void when_modal(std::function<void()> fn) {
  main_run_loop().perform(std::move(fn), ModalPanelRunLoopMode);
}

}  // namespace platform::sim
