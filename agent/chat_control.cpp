#include "agent/chat_control.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <thread>

#include "agent/apple_helper.h"
#include "agent/gateway.h"
#include "agent/python_sandbox.h"
#include "agent/short_text.h"
#include "agent/skills.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/settings.h"
#include "core/windows.h"
#include "memory/told_once.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;
using core::ChatState;
using core::TextControl;

constexpr std::size_t NAMING_TOLD_ROOM = 1'500;  // of a message or answer told to name a chat

std::string turn_part(const ChatTurn& turn, std::size_t i) { return i < turn.size() ? turn[i] : ""; }

std::string last_chars(std::string_view s, std::size_t room) {
  const std::size_t length = text::length(s);
  return length <= room ? std::string(s) : text::slice(s, static_cast<long>(length - room));
}

std::string string_setting(const base::Json& config, const char* key) {
  auto it = config.find(key);
  return it != config.end() && it->is_string() ? it->get<std::string>() : std::string();
}

SavedChat snapshot(const ChatState& s) {
  SavedChat chat;
  chat.id = s.chat_id;
  chat.title = s.chat_title;
  chat.turns = *s.chat;
  chat.files = s.files;
  chat.off = s.chat_off;
  chat.summary = s.chat_summary;
  chat.task = s.task_id;
  return chat;
}

void write_logged(const base::Json& chats) {
  try {
    _write_chats(chats);
  } catch (const std::exception& e) {
    base::log::failed("Saving the chats failed", e);
  }
}

std::set<std::string> ids_of(const base::Json& chats) {
  std::set<std::string> ids;
  for (const base::Json& entry : chats) ids.insert(saved_id(entry));
  return ids;
}

// The text the summary is made from: the old summary, then each turn as said.
std::string summing_text(const ChatTurns& turns, std::size_t from, std::size_t upto,
                         const std::string& old_summary) {
  std::string said;
  if (!old_summary.empty()) said = "Summed up before:\n" + old_summary + "\n\n";
  for (std::size_t i = from; i < upto; ++i) {
    const ChatTurn& turn = turns[i];
    said += "User: " + turn_part(turn, 0) + "\n";
    for (std::size_t n = 2; n < turn.size(); ++n) {
      said += "(Tools found: " + cut(turn[n], NOTE_ROOM) + ")\n";
    }
    said += "Assistant: " + turn_part(turn, 1) + "\n\n";
  }
  return said;
}

}  // namespace

void open_chat(TextControl& c) {
  // A user who opens the chat knows it: its tip is not offered again.
  try {
    memory::nudge_once("tip:chat");
  } catch (const std::exception& e) {
    base::log::failed("Keeping the chat's tip told", e);
  }
  if (c.paused) return;
  const base::Json history = c.chat.with([](const ChatState& s) { return base::Json(*s.chat); });
  std::weak_ptr<TextControl> weak = c.weak_from_this();
  core::backend().windows().show_chat(
      history,
      [weak](const std::string& message, const std::vector<std::string>& png,
             const std::optional<core::ScreenRecord>& screen,
             const std::vector<AttachedFile>& file) {
        if (auto self = weak.lock()) chat_send(*self, {message, png, screen, file});
      },
      [weak] {
        if (auto self = weak.lock()) new_chat(*self);
      });
  if (string_setting(core::load_config(), "vendor") == "apple") std::thread(_spare_chat).detach();
}

void chat_send(TextControl& c, core::ChatMessage message) {
  {
    std::lock_guard lock(c.steering->steer_lock);
    if (c.steering->steer && !message.message.empty() && message.png.empty() &&
        message.file.empty()) {
      c.steering->steer->push_back(message.message);
      return;
    }
  }
  c.put([message = std::move(message)](TextControl& self) {
    self.services().chat_reply(self, message);
  });
}

void new_chat(TextControl& c) {
  const std::string id = core::new_chat_id();
  c.chat.with([&](ChatState& s) {
    s.chat = std::make_shared<ChatTurns>();
    s.files.clear();
    s.chat_id = id;
    s.chat_title.reset();
    s.chat_off.clear();
    s.chat_summary = {0, ""};
  });
}

Fitted fitted(TextControl& c, const base::Json& config, const std::string& api_key,
              std::size_t room) {
  auto [list, turns, old] = c.chat.with([](const ChatState& s) {
    return std::make_tuple(s.chat, *s.chat, s.chat_summary);
  });
  const std::size_t summed = std::min<std::size_t>(std::max(old.first, 0L), turns.size());
  const ChatTurns fit = fit_turns(ChatTurns(turns.begin() + static_cast<long>(summed), turns.end()), room);
  if (fit.size() == turns.size() - summed) return {fit, old.second};

  const std::size_t upto = turns.size() - std::max<std::size_t>(1, fit.size() / 2);
  const std::string asked = last_chars(summing_text(turns, summed, upto, old.second), room);
  std::string summary;
  try {
    std::optional<std::string> reply = c.wait_for([asked, config, api_key] {
      ReviseOptions options;
      options.prompt = std::string(SUMMARY_PROMPT);
      return revise(asked, config, api_key, options);
    });
    if (reply) summary = text::strip(*reply);
  } catch (const std::exception& e) {
    base::log::failed("Summing up the chat failed", e);
  }
  if (summary.empty()) return {fit, old.second};
  const bool still_open = c.chat.with([&, list = list](ChatState& s) {
    if (s.chat != list) return false;
    s.chat_summary = {static_cast<long>(upto), summary};
    return true;
  });
  if (!still_open) return {fit, old.second};
  return {fit_turns(ChatTurns(turns.begin() + static_cast<long>(upto), turns.end()), room),
          summary};
}

ChatSave save_chat(TextControl& c, const std::optional<ChatTurn>& pending,
                   const std::shared_ptr<const ChatTurns>& turn_chat) {
  std::lock_guard lock(_CHATS_LOCK());
  std::optional<SavedChat> chat =
      c.chat.with([&](const ChatState& s) -> std::optional<SavedChat> {
        if (s.unsaved || (turn_chat && s.chat != turn_chat)) return std::nullopt;
        return snapshot(s);
      });
  if (!chat) return {};
  if (pending) chat->turns.push_back(*pending);
  chat->at = base::clock().time();
  if (auto failure = _save_first(*chat)) return {ChatSave::failed, std::move(*failure)};
  return {ChatSave::written, {}};
}

void name_chat(TextControl& c, const std::string& chat_id, const ChatTurn& turn,
               const base::Json& config, const std::string& api_key) {
  const std::string asked = "User: " + cut(turn_part(turn, 0), NAMING_TOLD_ROOM) +
                            "\n\nAssistant: " + cut(turn_part(turn, 1), NAMING_TOLD_ROOM);
  std::string title;
  try {
    ReviseOptions options;
    options.prompt = std::string(TITLE_PROMPT);
    title = _title_of(revise(asked, config, api_key, options));
  } catch (const std::exception& e) {
    base::log::failed("Naming the chat failed", e);
    return;
  }
  if (title.empty()) return;
  c.chat.with([&](ChatState& s) {
    if (s.chat_id == chat_id) s.chat_title = title;
  });
  std::lock_guard lock(_CHATS_LOCK());
  base::Json chats = load_chats();
  bool found = false;
  for (base::Json& entry : chats) {
    if (saved_id(entry) != chat_id) continue;
    entry["title"] = title;
    found = true;
  }
  if (found) write_logged(chats);
}

void clear_chats(TextControl& c) {
  {
    std::lock_guard lock(_CHATS_LOCK());
    std::error_code error;
    fs::remove(CHATS_PATH(), error);
    if (error) throw fs::filesystem_error("cannot delete the chats", CHATS_PATH(), error);
    std::error_code ignored;
    fs::remove_all(WORK_PATH(), ignored);
  }
  new_chat(c);
}

bool delete_chat(TextControl& c, const std::string& chat_id) {
  {
    std::lock_guard lock(_CHATS_LOCK());
    base::Json kept = base::Json::array();
    try {
      for (base::Json& entry : load_chats(base::StateUse::rewrite)) {
        if (saved_id(entry) != chat_id) kept.push_back(std::move(entry));
      }
    } catch (const std::system_error& e) {
      // Written from what could not be read, the file would lose every other chat.
      base::log::failed("Deleting the chat failed", e);
      return false;
    }
    write_logged(kept);
    _prune_work(ids_of(kept));
  }
  const bool was_open = c.chat.with([&](const ChatState& s) { return s.chat_id == chat_id; });
  if (was_open) new_chat(c);
  return was_open;
}

std::vector<RecentChat> recent_chats() {
  std::vector<RecentChat> recent;
  for (const base::Json& entry : load_chats()) {
    if (!entry.is_object()) continue;
    RecentChat row{saved_id(entry), string_setting(entry, "title"), 0};
    if (row.title.empty()) row.title = "…";
    auto at = entry.find("at");
    if (at != entry.end() && at->is_number()) {
      row.time = at->get<double>();
    } else if (!row.id.empty() && std::all_of(row.id.begin(), row.id.end(), [](unsigned char ch) {
                 return ch >= '0' && ch <= '9';
               })) {
      row.time = std::stod(row.id) / 1e9;
    }
    recent.push_back(std::move(row));
  }
  return recent;
}

ChatTurns load_chat(TextControl& c, const std::string& chat_id) {
  for (const base::Json& entry : load_chats()) {
    if (saved_id(entry) != chat_id) continue;
    SavedChat saved = SavedChat::from_json(entry);
    c.chat.with([&](ChatState& s) {
      s.chat = std::make_shared<ChatTurns>(std::move(saved.turns));
      s.files = std::move(saved.files);
      s.chat_id = saved.id;
      s.chat_title = std::move(saved.title);
      s.chat_off = std::move(saved.off);
      s.chat_summary = std::move(saved.summary);
    });
    break;
  }
  return c.chat.with([](const ChatState& s) { return *s.chat; });
}

std::vector<ChatSource> chat_sources(TextControl& c) {
  const std::set<std::string> off = c.chat.with([](const ChatState& s) { return s.chat_off; });
  std::vector<ChatSource> sources;
  auto add = [&](const char* kind, const std::string& key, const std::string& name) {
    sources.push_back({kind, key, name, off.count(key) == 0});
  };
  const base::Json config = core::load_config();
  auto servers = config.find("mcp_servers");
  if (servers != config.end() && servers->is_array()) {
    for (const base::Json& server : *servers) {
      if (!server.is_object()) continue;
      add("mcp", "mcp:" + string_setting(server, "url"), string_setting(server, "name"));
    }
  }
  for (const skills::Skill& skill : skills::listed()) add("skill", "skill:" + skill.name, skill.name);
  return sources;
}

void toggle_source(TextControl& c, const std::string& key) {
  const bool has_turns = c.chat.with([&](ChatState& s) {
    if (s.chat_off.erase(key) == 0) s.chat_off.insert(key);
    return !s.chat->empty();
  });
  if (has_turns) save_chat(c);
}

void rate(TextControl& c, bool good) {
  auto rated = c.chat.with([](const ChatState& s) -> std::optional<std::pair<ChatTurn, std::string>> {
    if (s.chat->empty()) return std::nullopt;
    return std::make_pair(s.chat->back(), s.chat_id);
  });
  if (!rated) return;
  const auto& [turn, chat_id] = *rated;
  try {
    const base::Json config = core::load_config();
    std::string model = string_setting(config, "model");
    if (model.empty()) model = string_setting(config, "vendor");
    const base::Json line = {{"at", base::format_local(base::clock().time(), "%Y-%m-%d %H:%M")},
                             {"good", good},
                             {"chat", chat_id},
                             {"message", _without_last_attachment(turn_part(turn, 0))},
                             {"answer", turn_part(turn, 1)},
                             {"notes", turn_part(turn, 2)},
                             {"model", model}};
    base::DumpOptions options;
    options.ensure_ascii = false;
    // It holds the user's own words: private to them.
    base::files::append(FEEDBACK_PATH(), base::dump(line, options) + "\n", 0600);
  } catch (const std::exception& e) {
    base::log::failed("Keeping the rating failed", e);
  }
}

std::string take_back(TextControl& c) {
  std::optional<std::string> message = c.chat.with([](ChatState& s) -> std::optional<std::string> {
    if (s.chat->empty()) return std::nullopt;
    std::string taken = turn_part(s.chat->back(), 0);
    s.chat = std::make_shared<ChatTurns>(s.chat->begin(), s.chat->end() - 1);
    return taken;
  });
  if (!message) return "";
  save_chat(c);
  return _without_last_attachment(*message);
}

}  // namespace agent
