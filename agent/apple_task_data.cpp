#include "agent/apple_task_data.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "agent/memory_lines.h"
#include "agent/saved_chats.h"
#include "base/clock.h"
#include "base/regex.h"
#include "base/text.h"
#include "memory/meeting_files.h"
#include "memory/memory.h"

namespace agent {
namespace text = base::text;

namespace {

constexpr std::size_t LINE_ROOM = 160;  // characters of one line of a part
constexpr std::size_t CHATS_TOLD = 8;   // newest saved chats of today told
constexpr std::size_t CHAT_WORDS = 60;  // characters of an untitled chat's first message
constexpr int DAYS_ASKED = 2;           // days a tool looks back unless the words say

// The days the words ask of a tool ("findPromises with days 1"), else DAYS_ASKED.
int days_of(const std::string& words, const std::string& tool) {
  const base::Regex asked(base::regex_escape(tool) + R"( with days (\d+))");
  const auto found = asked.search(words);
  if (!found) return DAYS_ASKED;
  try {
    return std::stoi(found->group(1));
  } catch (const std::exception&) {
    return DAYS_ASKED;  // more digits than a number holds
  }
}

std::string concatenated(const std::vector<std::string>& texts) {
  std::string all;
  for (const std::string& t : texts) all += t;
  return all;
}

bool contains(const std::string& words, std::string_view name) { return words.find(name) != std::string::npos; }

// A saved chat's id when it is a time in nanoseconds: that time in seconds.
std::optional<double> id_time(const std::string& id) {
  if (id.empty() || id.size() > 19 || !std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  return static_cast<double>(std::stoll(id) / 1'000'000'000);
}

std::string worked_today() {
  const double now = base::clock().time();
  const std::string today = base::local_day_key(now);
  std::vector<std::string> lines;
  for (const memory::ChannelCount& window : memory::seen_today()) {
    lines.push_back("Window: " + window.app + " · " + window.channel);
  }
  for (const auto& base : memory::meetings::list_meetings()) {
    if (base.filename().string().starts_with(today)) lines.push_back("Meeting recorded: " + memory::meetings::meeting_title(base));
  }
  base::Json chats;
  {
    std::lock_guard lock(_CHATS_LOCK());
    chats = load_chats();
  }
  std::size_t told = 0;
  for (const base::Json& entry : chats) {
    if (told == CHATS_TOLD) break;
    if (!entry.is_object()) continue;
    const SavedChat chat = SavedChat::from_json(entry);
    const auto started = id_time(chat.id);
    if (!started || base::local_day_key(*started) != today) continue;
    const std::string title = chat.title.value_or("");
    if (title.starts_with("⏰") || title.starts_with("👀") || title.starts_with("🎯")) continue;
    const std::string first = chat.turns.empty() || chat.turns.front().empty() ? "" : chat.turns.front().front();
    lines.push_back("Asked Orvessa: " + (title.empty() ? text::slice(first, 0, CHAT_WORDS) : title));
    ++told;
  }
  return text::join(lines, "\n");
}

// Every line cut to LINE_ROOM, the whole to `room`, trimmed; "(nothing)" when nothing is left.
std::string cut_part(const std::string& body, std::size_t room) {
  std::vector<std::string> lines;
  for (const std::string& line : text::split(body, "\n")) lines.push_back(text::slice(line, 0, LINE_ROOM));
  const std::string cut = text::strip(text::slice(text::join(lines, "\n"), 0, static_cast<long>(room)));
  return cut.empty() ? "(nothing)" : cut;
}

}  // namespace

std::string apple_task_data(const std::string& words) {
  std::vector<std::pair<std::string, std::string>> parts;
  if (contains(words, "findPromises")) {
    const int days = days_of(words, "findPromises");
    parts.emplace_back("Promises I made, with what was said after each",
                       concatenated(_promise_lines(memory::promises(days), APPLE_TASK_ROOM)));
  }
  if (contains(words, "findOpenChats")) {
    const int days = days_of(words, "findOpenChats");
    parts.emplace_back("My open chats", _thread_lines(memory::open_threads(days), APPLE_TASK_ROOM));
  }
  if (contains(words, "readNotifications")) {
    parts.emplace_back("Notifications of the last day",
                       concatenated(_notification_lines(memory::notifications(), APPLE_TASK_ROOM)));
  }
  if (contains(words, "readScreen") || contains(words, "searchPastChats")) {
    parts.emplace_back("What I worked on today", worked_today());
  }
  if (parts.empty()) return "";
  const std::size_t room = APPLE_TASK_ROOM / parts.size();
  std::vector<std::string> shown;
  for (const auto& [heading, body] : parts) shown.push_back(heading + ":\n" + cut_part(body, room));
  return text::replace_all(APPLE_TASK_SAID, "{}", text::join(shown, "\n"));
}

}  // namespace agent
