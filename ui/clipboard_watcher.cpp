#include "ui/clipboard_watcher.h"

#include <algorithm>
#include <deque>

#include "base/clock.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "mac/focused_field.h"
#include "mac/tips.h"
#include "platform/desktop/pasteboard.h"
#include "platform/kit/image.h"
#include "platform/kit/rtf.h"
#include "ui/clipboard_store.h"
#include "ui/interface_language.h"

namespace ui {

std::atomic<long> _clip_change{NO_CHANGE};
std::atomic<bool> _copying{false};

namespace {

namespace pb = platform::pasteboard;

std::deque<double> _copies;  // main thread

struct RichType {
  std::string_view type, extension, kind;
};
// The styled forms kept with a text clip, their file extensions and document kinds.
constexpr RichType RICH_TYPES[] = {{"public.rtf", ".rtf", "NSRTF"},
                                   {"public.html", ".html", "NSHTML"}};

bool skipped(const std::vector<std::string>& types) {
  return std::any_of(types.begin(), types.end(), [](const std::string& type) {
    return std::find(std::begin(CLIPBOARD_SKIP), std::end(CLIPBOARD_SKIP), type) !=
           std::end(CLIPBOARD_SKIP);
  });
}

void count_copy() {
  const double now = base::clock().time();
  while (!_copies.empty() && _copies.front() < now - COPIES_WINDOW) _copies.pop_front();
  _copies.push_back(now);
  const std::string key = core::setting_text("clipboard_key");
  if (_copies.size() < COPIES_FOR_TIP || key == "off") return;
  const std::string text =
      tr("{} shows everything you copied lately, to paste again. Type to search it.");
  mac::tip("clipboard", base::text::replace_all(text, "{}", core::hotkey_label(key)));
}

std::string cut_breaks(std::string_view text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
  return std::string(text);
}

// One line that ends in a break, copied where the break is not the copy's own.
bool ends_one_line(const std::string& text, const std::vector<std::string>& types) {
  if (base::text::strip(text).empty() || !text.ends_with('\n')) return false;
  if (cut_breaks(text).find('\n') != std::string::npos) return false;
  if (std::find(types.begin(), types.end(), EDITOR_LINE_TYPE) != types.end()) return false;
  return !core::is_off_app(mac::front_app());
}

// The pasteboard rewritten with the line and its styled forms cut of the break.
void rewrite_without_break(const std::string& text, const std::vector<std::string>& types) {
  std::vector<std::pair<std::string, std::string>> forms;
  for (const auto& type : types)
    if (auto data = pb::data_for_type(type)) forms.emplace_back(type, std::move(*data));
  pb::clear_contents();
  for (auto& [type, data] : forms) {
    if (type == pb::TypeString) continue;
    for (const auto& rich : RICH_TYPES)
      if (type == rich.type)
        if (auto cut = _without_break(data, rich.kind)) data = std::move(*cut);
    pb::set_data(data, type);
  }
  pb::set_string(cut_breaks(text));
  _clip_change = pb::change_count();
}

void record_text(const std::string& text) {
  base::Json rich = base::Json::object();
  for (const auto& form : RICH_TYPES) {
    auto data = pb::data_for_type(std::string(form.type));
    if (!data || data->size() > RICH_MAX) continue;
    try {
      rich[std::string(form.type)] = keep_by_content(CLIPBOARD_IMAGES(), *data, form.extension);
    } catch (const std::exception& e) {
      base::log::failed("Keeping a copied styled form", e);
    }
  }
  base::Json entry{{"text", text}};
  if (!rich.empty()) entry["rich"] = rich;
  _add_clip(entry);
}

void record_picture() {
  auto data = pb::data_for_type(pb::TypePNG);
  if (!data) data = pb::data_for_type(pb::TypeTIFF);
  if (!data) return;
  auto image = platform::Image::from_data(*data);
  const platform::ImageRep* rep = image ? image->best_representation() : nullptr;
  if (!rep || rep->pixels_wide <= 0 || rep->pixels_high <= 0) return;
  platform::Bitmap bitmap(rep->pixels_wide, rep->pixels_high);
  bitmap.draw(*image);
  const std::string png = bitmap.png();
  try {
    const std::string name = keep_by_content(CLIPBOARD_IMAGES(), png, ".png");
    _add_clip({{"image", name}, {"size", {rep->pixels_wide, rep->pixels_high}}});
  } catch (const std::exception& e) {
    base::log::failed("Keeping a copied picture", e);
  }
}

void tick() {
  const long count = pb::change_count();
  if (_copying || count == _clip_change) return;
  _clip_change = count;
  std::vector<std::string> types = pb::types();
  if (!core::setting_on("clipboard_history") || skipped(types)) return;
  std::string text = pb::string_for_type().value_or("");
  count_copy();
  if (ends_one_line(text, types)) {
    rewrite_without_break(text, types);
    text = cut_breaks(text);
  }
  if (!base::text::strip(text).empty())
    record_text(text);
  else
    record_picture();
}

}  // namespace

void watch_clipboard() {
  // The timer goes on whatever one tick meets.
  try {
    tick();
  } catch (const std::exception& e) {
    base::log::failed("Watching the clipboard", e);
  }
}

std::optional<std::string> _without_break(std::string_view data, std::string_view kind) {
  if (kind == "NSHTML") {
    // Text edits only: the page is never parsed and written again, so its styles stay.
    static const base::Regex trailing_breaks(
        R"re((?i)(?:\s*<br\s*/?\s*>)+((?:\s|</[a-z][a-z0-9]*\s*>)*)\z)re");
    const std::string html = base::text::valid_utf8(data);
    return trailing_breaks.sub(html, "\\1", 1);
  }
  platform::AttributedString text = platform::rtf::read(data);
  if (text.empty()) return std::nullopt;
  long end = text.length();
  const std::u16string& units = text.string16();
  while (end > 0 && (units[std::size_t(end - 1)] == u'\n' || units[std::size_t(end - 1)] == u'\r'))
    --end;
  text.delete_characters({end, text.length() - end});
  return platform::rtf::write(text);
}

void _forget_watcher() {
  _clip_change = NO_CHANGE;
  _copying = false;
  _copies.clear();
}

}  // namespace ui
