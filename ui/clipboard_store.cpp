#include "ui/clipboard_store.h"

#include <optional>
#include <set>
#include <system_error>

#include "base/digest.h"
#include "base/files.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/state_file.h"
#include "base/text.h"
#include "core/clip_classifiers.h"
#include "core/settings.h"
#include "ui/json_fields.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

std::optional<base::Json> _clips;  // main thread
// The file was there but could not be read: this run's copies stay in memory, since written
// over it they would cost the history it holds, and its pictures are not pruned.
bool _unread = false;  // main thread
// Files a history that could not be read refers to: kept, since that history may be mended.
std::set<std::string> _kept_aside;

fs::path history_path() { return CLIPBOARD_DIR() / "history.json"; }

base::Json empty_history() {
  return base::Json{{"pinned", base::Json::array()}, {"history", base::Json::array()}};
}

// Only entries of the two shapes are kept from a file; other values in the arrays are dropped.
base::Json entries_of(const base::Json& file, const char* key) {
  base::Json out = base::Json::array();
  auto it = file.find(key);
  if (it == file.end() || !it->is_array()) return out;
  for (const auto& entry : *it)
    if (entry.is_object() && ((entry.contains("text") && entry["text"].is_string()) ||
                              (entry.contains("image") && entry["image"].is_string())))
      out.push_back(entry);
  return out;
}

base::Json read_history() {
  const fs::path path = history_path();
  const std::optional<std::string> raw = base::files::read(path);
  std::optional<base::Json> file;
  try {
    file = base::read_json_state(path, base::Json::value_t::object, base::StateUse::rewrite);
  } catch (const std::system_error& e) {
    base::log::failed("Reading the clipboard history failed", e);
    _unread = true;
    return empty_history();
  }
  if (!file) {
    if (raw)
      for (auto& name : content_names_in(*raw)) _kept_aside.insert(std::move(name));
    return empty_history();
  }
  return base::Json{{"pinned", entries_of(*file, "pinned")},
                    {"history", entries_of(*file, "history")}};
}

bool same_clip(const base::Json& a, const base::Json& b) {
  if (a.contains("text") && b.contains("text")) return a["text"] == b["text"];
  if (a.contains("image") && b.contains("image")) return a["image"] == b["image"];
  return false;
}

// Every file of images/ an entry names, as its picture or among its styled forms.
std::set<std::string> named_files(const base::Json& clips) {
  std::set<std::string> names = _kept_aside;
  for (const char* key : {"pinned", "history"})
    for (const auto& entry : clips[key]) {
      if (entry.contains("image") && entry["image"].is_string())
        names.insert(entry["image"].get<std::string>());
      if (entry.contains("rich") && entry["rich"].is_object())
        for (const auto& [type, name] : entry["rich"].items())
          if (name.is_string()) names.insert(name.get<std::string>());
    }
  return names;
}

void prune_images(const base::Json& clips) {
  const std::set<std::string> keep = named_files(clips);
  std::error_code ec;
  for (const auto& file : fs::directory_iterator(CLIPBOARD_IMAGES(), ec)) {
    if (keep.count(file.path().filename().string())) continue;
    std::error_code gone;
    fs::remove(file.path(), gone);
  }
}

}  // namespace

fs::path CLIPBOARD_DIR() { return base::files::home() / ".kelbrin_clipboard"; }
fs::path CLIPBOARD_IMAGES() { return CLIPBOARD_DIR() / "images"; }

std::string content_name(std::string_view bytes, std::string_view extension) {
  return base::digest::sha1_hex(bytes).substr(0, 16) + std::string(extension);
}

std::string keep_by_content(const fs::path& folder, std::string_view bytes,
                            std::string_view extension) {
  base::files::make_private_dir(folder);
  std::string name = content_name(bytes, extension);
  const fs::path path = folder / name;
  if (base::files::read(path) != std::string(bytes)) base::files::write_atomic(path, bytes, 0600);
  return name;
}

std::vector<std::string> content_names_in(std::string_view text) {
  static const base::Regex name(R"re([0-9a-f]{16}\.[A-Za-z0-9]{1,8})re");
  std::vector<std::string> names;
  for (const auto& m : name.find_all(text)) names.push_back(m.group());
  return names;
}

base::Json& _load_clips() {
  if (!_clips) _clips = read_history();
  return *_clips;
}

void _save_clips() {
  base::Json& clips = _load_clips();
  if (_unread) return;
  try {
    base::files::make_private_dir(CLIPBOARD_IMAGES());
    // Through a temporary and a rename: the helper program may read the file at any moment.
    base::files::write_atomic(history_path(), base::dump(clips), 0600);
  } catch (const std::exception& e) {
    // The old file stays; so do the pictures it names.
    base::log::failed("Saving the clipboard history", e);
    return;
  }
  prune_images(clips);
}

void _add_clip(const base::Json& entry) {
  base::Json& clips = _load_clips();
  for (const auto& pinned : clips["pinned"])
    if (same_clip(pinned, entry)) return;
  const auto stored = core::settings()->value("clipboard_size", base::Json(200));
  const long size = stored.is_number_integer() ? stored.get<long>() : 200;
  base::Json history = base::Json::array({entry});
  for (const auto& old : clips["history"]) {
    if (long(history.size()) >= size) break;
    if (!same_clip(old, entry)) history.push_back(old);
  }
  clips["history"] = std::move(history);
  _save_clips();
}

bool _is_kind(const std::optional<std::string>& kind, const base::Json& entry,
              std::string_view origin) {
  if (!kind) return true;
  if (entry.contains("kind") ? entry["kind"] == *kind : core::clip_kind(entry) == *kind)
    return true;
  if (*kind == "pinned") return origin == "pinned";
  if (*kind == "trigger") {
    auto it = entry.find("trigger");
    return it != entry.end() && it->is_string() && !base::text::strip(it->get<std::string>()).empty();
  }
  return false;
}

void _forget_clips() {
  _clips.reset();
  _unread = false;
  _kept_aside.clear();
}

}  // namespace ui
