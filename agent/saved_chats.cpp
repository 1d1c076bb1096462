#include "agent/saved_chats.h"

#include <sys/stat.h>

#include "agent/json_text.h"
#include "agent/python_sandbox.h"
#include "agent/short_text.h"
#include "base/files.h"
#include "base/log.h"
#include "base/state_file.h"
#include "base/text.h"

namespace agent {
namespace {

namespace text = base::text;

constexpr std::string_view ATTACHMENT_LINE = "📎 ";
constexpr std::size_t APPLE_FILES_ROOM = 3'000;
constexpr std::size_t FILES_ROOM = 150'000;

std::size_t turn_size(const ChatTurn& turn) {
  std::size_t size = 0;
  for (const std::string& part : turn) size += text::length(part);
  return size;
}

std::string string_or_empty(const base::Json& v) {
  return v.is_string() ? v.get<std::string>() : std::string();
}

// One entry of the chats file as it is written.
struct Entry {
  std::string id;
  std::string text;
};

// Which file the chats file is: each write makes a new one, renamed into place.
struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  long long changed_ns = 0;
  bool operator==(const FileIdentity&) const = default;
};

std::optional<FileIdentity> identity_of(const std::filesystem::path& p) {
  struct stat st {};
  if (::stat(p.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{st.st_dev, st.st_ino, st.st_size,
                      static_cast<long long>(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec};
}

// The entries of the file this process wrote last, as written. A chat is saved after every
// tool call into a file of up to 50 chats with their files' texts: reading and writing it all
// again each time would cost far more than the one chat that changed. Guarded by _CHATS_LOCK.
struct WrittenChats {
  std::optional<FileIdentity> file;
  std::vector<Entry> entries;
};

WrittenChats& written() {
  static WrittenChats chats;
  return chats;
}

// The file's entries: those this process wrote last while the file is still that one, else
// read afresh.
std::vector<Entry> take_entries() {
  WrittenChats& cache = written();
  std::optional<FileIdentity> now = identity_of(CHATS_PATH());
  std::vector<Entry> entries;
  if (cache.file && now == cache.file) {
    entries = std::move(cache.entries);
  } else {
    for (const base::Json& entry : load_chats(base::StateUse::rewrite))
      entries.push_back({saved_id(entry), json_text(entry)});
  }
  cache = {};
  return entries;
}

void write_entries(std::vector<Entry> entries) {
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (i > 0) text += ", ";
    text += entries[i].text;
  }
  text += "]";
  base::files::write_atomic(CHATS_PATH(), text, 0600);
  written() = {identity_of(CHATS_PATH()), std::move(entries)};
}

}  // namespace

std::filesystem::path CHATS_PATH() { return base::files::home() / ".kelbrin_chats.json"; }
std::filesystem::path FEEDBACK_PATH() { return base::files::home() / ".kelbrin_feedback.jsonl"; }

std::mutex& _CHATS_LOCK() {
  static std::mutex lock;
  return lock;
}

base::Json SavedChat::json() const {
  std::string shown_title = title.value_or("");
  if (!title && !turns.empty() && !turns.front().empty()) {
    shown_title = cut(first_line(turns.front().front()), TITLE_ROOM);
  }
  base::Json file_pairs = base::Json::array();
  for (const auto& [name, content] : files) file_pairs.push_back({name, content});
  base::Json out = {{"id", id},
                    {"title", shown_title},
                    {"at", at},
                    {"turns", turns},
                    {"files", file_pairs},
                    {"off", off},
                    {"summary", {summary.first, summary.second}}};
  if (task) out["task"] = *task;
  return out;
}

SavedChat SavedChat::from_json(const base::Json& entry) {
  SavedChat chat;
  if (!entry.is_object()) return chat;
  auto at = [&](const char* key) -> const base::Json& {
    static const base::Json none;
    auto it = entry.find(key);
    return it == entry.end() ? none : *it;
  };
  chat.id = saved_id(entry);
  if (at("title").is_string()) chat.title = at("title").get<std::string>();
  if (at("at").is_number()) chat.at = at("at").get<double>();
  if (at("turns").is_array()) {
    for (const base::Json& turn : at("turns")) {
      if (!turn.is_array()) continue;
      ChatTurn parts;
      for (const base::Json& part : turn) parts.push_back(string_or_empty(part));
      chat.turns.push_back(std::move(parts));
    }
  }
  if (at("files").is_array()) {
    for (const base::Json& file : at("files")) {
      if (file.is_array() && file.size() == 2) {
        chat.files.emplace_back(string_or_empty(file[0]), string_or_empty(file[1]));
      }
    }
  }
  if (at("off").is_array()) {
    for (const base::Json& key : at("off")) {
      if (key.is_string()) chat.off.insert(key.get<std::string>());
    }
  }
  const base::Json& summary = at("summary");
  if (summary.is_array() && summary.size() == 2 && summary[0].is_number_integer() &&
      summary[1].is_string()) {
    chat.summary = {summary[0].get<long>(), summary[1].get<std::string>()};
  }
  if (at("task").is_number_integer()) chat.task = at("task").get<long>();
  return chat;
}

std::string saved_id(const base::Json& entry) {
  if (!entry.is_object()) return "";
  auto it = entry.find("id");
  if (it == entry.end() || it->is_null()) return "";
  return it->is_string() ? it->get<std::string>() : base::dump(*it);
}

base::Json load_chats(base::StateUse use) {
  std::optional<base::Json> chats = base::read_json_state(CHATS_PATH(), base::Json::value_t::array, use);
  return chats ? std::move(*chats) : base::Json::array();
}

void _write_chats(const base::Json& chats) {
  base::files::write_atomic(CHATS_PATH(), json_text(chats), 0600);
}

std::optional<std::string> _save_first(const SavedChat& chat) {
  std::vector<Entry> kept;
  if (!chat.turns.empty()) kept.push_back({chat.id, json_text(chat.json())});
  std::set<std::string> ids;
  try {
    for (Entry& entry : take_entries()) {
      if (kept.size() == CHATS_KEPT) break;
      if (entry.id != chat.id) kept.push_back(std::move(entry));
    }
    for (const Entry& entry : kept) ids.insert(entry.id);
    write_entries(std::move(kept));
  } catch (const std::exception& e) {
    base::log::failed("Saving the chats failed", e);
    return e.what();
  }
  _prune_work(ids);
  return std::nullopt;
}

ChatTurns fit_turns(const ChatTurns& turns, std::size_t room) {
  std::size_t size = 0;
  std::size_t first = turns.size();
  while (first > 0) {
    size += turn_size(turns[first - 1]);
    if (size > room && first < turns.size()) break;
    --first;
  }
  return ChatTurns(turns.begin() + static_cast<long>(first), turns.end());
}

std::string _attached(const std::vector<AttachedFile>& files, std::string_view vendor) {
  if (files.empty()) return "";
  const std::size_t share = (vendor == "apple" ? APPLE_FILES_ROOM : FILES_ROOM) / files.size();
  std::string block;
  for (const auto& [name, content] : files) {
    block += "Attached file " + name + ":\n<<<\n" + cut(content, share);
    if (text::length(content) > share) block += "\n(cut here, too long)";
    block += "\n>>>\n\n";
  }
  return block;
}

std::string _on_screen(const std::optional<core::ScreenRecord>& screen, bool with_picture) {
  if (!screen) return "";
  std::string said = " On my screen: " + screen->app;
  if (!screen->title.empty()) said += " — " + screen->title;
  said += ".";
  if (!screen->selected.empty()) said += " Selected there: \"" + screen->selected + "\".";
  if (with_picture) said += " A screenshot of it is attached.";
  return said;
}

std::string _title_of(const std::string& reply) {
  // White space of every kind, then the marks a model puts around a title.
  static const std::string trimmed = std::string(" \t\r\n\v\f\u00a0") + "\"'“”«».#*";
  std::string title = text::strip_chars(first_line(text::strip(reply)), trimmed);
  return cut(title, TITLE_ROOM);
}

std::string _without_last_attachment(const std::string& message) {
  const std::size_t newline = message.rfind('\n');
  const std::size_t start = newline == std::string::npos ? 0 : newline + 1;
  if (message.compare(start, ATTACHMENT_LINE.size(), ATTACHMENT_LINE) != 0) return message;
  return newline == std::string::npos ? "" : message.substr(0, newline);
}

}  // namespace agent
