#pragma once
// What "this" means to the chat: the application in front when the chat opened, its window's
// title and the text selected in it, and the test that tells a message which is about the
// screen. The selection is read by a thread of its own after the record is handed out.
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "core/backend_types.h"

namespace ui {

// The most of the selection kept, in characters.
inline constexpr std::size_t SELECTED_ROOM = 2000;

class ScreenContext {
 public:
  ScreenContext(std::string app, std::string title);
  const std::string app, title;
  // Empty until the reading thread found the selection.
  std::string selected() const;
  void set_selected(std::string text);
  core::ScreenRecord record() const;

 private:
  mutable std::mutex mu_;
  std::string selected_;
};

// The front application's context, or none when there is no front application or it is this
// program. The selection is filled in later by a thread of its own.
std::shared_ptr<ScreenContext> screen_context();

// The latest context, replaced whole by the thread that opens the chat and read at send time.
std::shared_ptr<ScreenContext> chat_screen();
void set_chat_screen(std::shared_ptr<ScreenContext> context);

// A message about the screen: it holds one of the English words whole, or one of the Hebrew
// words with at most two prefix letters and no Hebrew letter around.
bool about_screen(std::string_view message);

}  // namespace ui
