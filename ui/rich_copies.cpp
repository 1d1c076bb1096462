#include "ui/rich_copies.h"

#include <algorithm>

#include "base/clock.h"
#include "base/text.h"
#include "mac/dispatch.h"
#include "mac/key_filter.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "ui/clipboard_watcher.h"
#include "ui/paste_back.h"
#include "ui/slack_markdown.h"
#include "ui/styled_copies.h"

namespace ui {

base::Guarded<std::optional<platform::AttributedString>> _rich;

namespace {

namespace pb = platform::pasteboard;
using mac::_main_sync;

struct Copied {
  std::optional<std::string> text, rtf, html;
  std::vector<std::string> types;
  // Every announced styled form has come.
  bool complete() const {
    auto settled = [&](const std::optional<std::string>& data, const char* type) {
      return data || std::find(types.begin(), types.end(), type) == types.end();
    };
    return text && settled(rtf, pb::TypeRTF) && settled(html, pb::TypeHTML);
  }
};

Copied read_copy() {
  return {pb::string_for_type(), pb::data_for_type(pb::TypeRTF), pb::data_for_type(pb::TypeHTML),
          pb::types()};
}

// The watcher keeps out of the pasteboard while the copy runs, however it ends.
struct CopyingScope {
  CopyingScope() { _copying = true; }
  ~CopyingScope() { _copying = false; }
};

void wait_for_option_up() {
  for (int i = 0; i < OPTION_CHECKS; ++i) {
    if (!(platform::quartz::flags_state() & platform::quartz::FlagMaskAlternate)) return;
    base::clock().sleep(COPY_STEP);
  }
}

}  // namespace

std::optional<std::string> _copy_selection() {
  auto before = _main_sync(
      [] { return std::make_pair(_board_items(), pb::change_count()); }, SNAPSHOT_LIMIT);
  CopyingScope copying;
  wait_for_option_up();
  mac::post_command_key(platform::KEY_C);
  const long count_before = before ? before->second : pb::change_count();
  bool changed = false;
  for (int i = 0; i < CHANGE_CHECKS && !changed; ++i) {
    auto count = _main_sync([] { return pb::change_count(); }, READ_LIMIT);
    changed = count && *count != count_before;
    if (!changed) base::clock().sleep(COPY_STEP);
  }
  if (!changed) return std::nullopt;

  Copied copied;
  for (int i = 0; i < FORM_READS; ++i) {
    copied = _main_sync(read_copy, READ_LIMIT).value_or(Copied{});
    if (copied.complete()) break;
    base::clock().sleep(COPY_STEP);
  }
  std::optional<std::string> slack;
  if (!copied.rtf && !copied.html) slack = _main_sync(_slack_markdown, READ_LIMIT);
  if (before) {
    _main_sync([snapshot = before->first] { _restore_board(snapshot); }, SNAPSHOT_LIMIT);
  } else {
    // No snapshot came: clearing the pasteboard would lose the user's clipboard for nothing,
    // so the copied text stays there, and the watcher does not take it for a copy.
    _main_sync([] { _clip_change = pb::change_count(); }, READ_LIMIT);
  }

  std::optional<platform::AttributedString> styled;
  if (copied.rtf || copied.html) {
    styled = _main_sync([form = copied.rtf ? *copied.rtf : *copied.html, kind = copied.rtf ? "NSRTF" : "NSHTML"] {
      return _styled(form, kind);
    }, SNAPSHOT_LIMIT);
  }
  if (styled && !base::text::strip(styled->string()).empty()) {
    _rich.set(styled);
    return styled->string();
  }
  if (slack) return slack;
  return copied.text;
}

}  // namespace ui
