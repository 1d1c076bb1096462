#include "ui/paste_back.h"

#include <thread>

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "mac/dispatch.h"
#include "mac/focused_field.h"
#include "mac/key_filter.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/workspace.h"
#include "ui/clipboard_watcher.h"

namespace ui {
namespace {

namespace pb = platform::pasteboard;

std::string single_spaced(const std::string& text) {
  std::string out;
  for (const auto& word : base::text::split_ws(text)) out += (out.empty() ? "" : " ") + word;
  return out;
}

std::size_t occurrences(const std::string& text, const std::string& key) {
  std::size_t count = 0;
  for (auto at = text.find(key); at != std::string::npos; at = text.find(key, at + key.size()))
    ++count;
  return count;
}

bool front_is(pid_t pid) {
  auto front = platform::workspace::frontmost_application();
  return front && front->pid == pid;
}

}  // namespace

BoardSnapshot _board_items() { return pb::items(); }

void _restore_board(const BoardSnapshot& snapshot) {
  pb::clear_contents();
  BoardSnapshot items;
  for (const auto& item : snapshot)
    if (!item.data.empty()) items.push_back(item);
  if (!items.empty()) pb::write_objects(std::move(items));
  _clip_change = pb::change_count();
}

void _front_again(std::optional<pid_t> app) {
  if (!app) {
    base::clock().sleep(FRONT_WAIT);
    return;
  }
  mac::_on_main([pid = *app] { platform::workspace::activate(pid); });
  const double deadline = base::clock().monotonic() + FRONT_LIMIT;
  while (!front_is(*app) && base::clock().monotonic() < deadline) base::clock().sleep(FRONT_STEP);
  base::clock().sleep(FRONT_SETTLE);
}

void _post_paste() { mac::post_command_key(platform::KEY_V); }

PasteOutcome paste_and_check(std::optional<pid_t> app, const std::optional<BoardSnapshot>& snapshot,
                             const std::string& expected) {
  _front_again(app);
  const std::string key = base::text::slice(single_spaced(expected), 0, long(PASTE_KEY_LENGTH));
  PasteOutcome outcome = PasteOutcome::nowhere;
  for (int attempt = 0; attempt < PASTE_ATTEMPTS && outcome == PasteOutcome::nowhere; ++attempt) {
    const std::optional<std::string> before = mac::focused_text().second;
    _post_paste();
    for (int read = 0; read < PASTE_READS; ++read) {
      base::clock().sleep(PASTE_STEP);
      const std::optional<std::string> after = mac::focused_text().second;
      if (!before || !after) {
        outcome = PasteOutcome::undecided;
        break;
      }
      if (*after != *before) {
        const bool seen = !key.empty() && occurrences(single_spaced(*after), key) >
                                              occurrences(single_spaced(*before), key);
        outcome = seen ? PasteOutcome::seen : PasteOutcome::changed;
        break;
      }
    }
  }
  if (outcome == PasteOutcome::seen && snapshot)
    mac::_on_main([snapshot = *snapshot] { _restore_board(snapshot); });
  return outcome;
}

void _paste_into(std::optional<pid_t> app, std::optional<BoardSnapshot> snapshot,
                 std::string expected) {
  std::thread([app, snapshot = std::move(snapshot), expected = std::move(expected)] {
    try {
      paste_and_check(app, snapshot, expected);
    } catch (const std::exception& e) {
      base::log::failed("Pasting a clip", e);
    }
  }).detach();
}

}  // namespace ui
