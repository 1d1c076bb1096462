// The fixed questions the rest of the program asks of the kept rows: promises, chats waiting
// for an answer, what a chat said since the user last wrote, a chat's last lines, rows of a
// time span, saved items, samples of the user's writing, windows watched today, notifications.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <unordered_map>
#include <utility>

#include "base/clock.h"
#include "base/text.h"
#include "memory/memory.h"
#include "memory/store.h"

namespace memory {
namespace {

constexpr double DAY = 86400;
constexpr double HOUR = 3600;
constexpr int CATCH_UP_CHATS = 15;     // chats a catch-up without a name counts
constexpr int THREAD_LINES = 4;        // lines shown of a chat that waits
constexpr int LINES_AFTER_PROMISE = 3;
constexpr int SAMPLES_READ = 400;      // the newest sent messages looked at for samples
constexpr int SAMPLE_SHORTEST = 25;
constexpr int SAMPLE_LONGEST = 400;

std::int64_t limit(int k) { return std::max(k, 0); }

double now() { return base::clock().time(); }

// A LIKE pattern that finds `text` anywhere, as written: its %, _ and \ match only themselves.
std::string like_anywhere(std::string_view text) {
  std::string pattern = "%";
  for (char c : text) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

base::Json names_list(const std::vector<std::string>& names) {
  base::Json list = base::Json::array();
  for (const auto& n : names) list.push_back(n);
  return list;
}

ChatLine line_of(const MessageHit& hit) { return {hit.row.direction, hit.row.sender, hit.row.text}; }

// A row of a chat as the follow-up reads first, without its text.
struct ChatRow {
  std::int64_t id;
  std::string direction;
  double ts;
};

bool earlier(const ChatRow& a, const ChatRow& b) { return a.ts != b.ts ? a.ts < b.ts : a.id < b.id; }

using ChatKey = std::pair<std::string, std::string>;  // app, channel

// Every row of the given chats (of the given directions, or any), oldest first: one pass over
// the table for all the chats a question follows up on.
std::map<ChatKey, std::vector<ChatRow>> chat_rows(Database& db, const std::vector<ChatKey>& chats,
                                                  bool messages_only) {
  std::map<ChatKey, std::vector<ChatRow>> out;
  if (chats.empty()) return out;
  base::Json list = base::Json::array();
  for (const auto& [app, channel] : chats) list.push_back(base::Json::array({app, channel}));
  Statement st = db.prepare(
      std::string("SELECT app, channel, id, direction, ts FROM messages"
                  " WHERE (app, channel) IN (SELECT json_extract(value, '$[0]'),"
                  " json_extract(value, '$[1]') FROM json_each(?1))") +
      (messages_only ? " AND direction IN ('sent', 'received')" : ""));
  st.bind(1, base::dump(list));
  while (st.step()) out[{st.text(0), st.text(1)}].push_back({st.int64(2), st.text(3), st.real(4)});
  for (auto& [chat, rows] : out) std::sort(rows.begin(), rows.end(), earlier);
  return out;
}

// The rows' texts, read by id.
std::unordered_map<std::int64_t, MessageHit> whole_rows(Database& db, const std::vector<std::int64_t>& ids) {
  std::unordered_map<std::int64_t, MessageHit> out;
  for (auto& hit : detail::hits_by_id(db, ids)) out.emplace(hit.id, std::move(hit));
  return out;
}

std::vector<ChatLine> lines_of(const std::vector<std::int64_t>& ids,
                               const std::unordered_map<std::int64_t, MessageHit>& rows) {
  std::vector<ChatLine> lines;
  for (auto id : ids) {
    if (auto it = rows.find(id); it != rows.end()) lines.push_back(line_of(it->second));
  }
  return lines;
}

bool holds_hebrew(std::string_view text) {
  const std::u32string letters = base::text::to_u32(text);
  return std::any_of(letters.begin(), letters.end(), detail::in_hebrew_block);
}

// The start of the local day holding `t`: midnight, or, where the clock skips midnight, the
// first moment of that date.
double local_midnight(double t) {
  std::tm day = base::local_tm(t);
  std::tm start = day;
  start.tm_hour = start.tm_min = start.tm_sec = 0;
  start.tm_isdst = -1;  // as that day has it
  double at = static_cast<double>(std::mktime(&start));
  auto same_date = [&](double when) {
    std::tm tm = base::local_tm(when);
    return tm.tm_year == day.tm_year && tm.tm_yday == day.tm_yday;
  };
  if (same_date(at - 1) || !same_date(at)) {
    // mktime landed beside the day's start (a skipped or repeated hour around it): find the
    // first second of the date, which lies within a day (of at most 25 hours) before `t`.
    double lo = std::floor(t) - 2 * DAY, hi = std::floor(t);
    while (hi - lo > 1) {
      double mid = std::floor((lo + hi) / 2);
      (same_date(mid) ? hi : lo) = mid;
    }
    at = hi;
  }
  return at;
}

}  // namespace

namespace detail {

const base::Regex& _PROMISE() {
  static const base::Regex pattern(
      R"re(\b(?:i'?ll|i will|i'm going to|i am going to|let me|i can do|i can send|i can take|will send|will do|will check|will get|will share|will update|will fix|will call|will bring|will follow up|will look)\b)re"
      R"re(|\b(?:by|until|before|till) (?:tomorrow|tonight|today|monday|tuesday|wednesday|thursday|friday|saturday|sunday|next week|eod|end of day|end of the day|end of week|end of the week)\b)re"
      R"re(|\b(?:אשלח|אבדוק|אחזור|אעביר|אביא|אכין|אדבר|אתקשר|אסדר|אטפל|אעדכן|אסתכל|אשאל|אזמין|אכתוב|אסגור|אתאם|אנסה|אשים|אקנה|אגיש|אציג|ארים|אפתח|אוסיף|אדאג|נשלח|נבדוק|נחזור)\b)re"
      R"re(|עד (?:מחר|יום|סוף|ערב|הערב))re",
      base::re::IGNORECASE);
  return pattern;
}

const base::Regex& _ASKS() {
  static const base::Regex pattern(
      R"re(\?)re"
      R"re(|\b(?:can you|could you|please|let me know|lmk|waiting|any update|send me)\b)re"
      R"re(|\b(?:תוכל|תוכלי|אפשר|בבקשה|תעדכן|תעדכני|תשלח|תשלחי|מחכה|יש עדכון)\b)re",
      base::re::IGNORECASE);
  return pattern;
}

}  // namespace detail

std::vector<Promise> promises(int days, int k) {
  Connection db;
  Transaction tx(db, Transaction::DEFERRED);
  std::vector<Promise> found;
  {
    Statement st = db.prepare(
        "SELECT app, channel, text, ts FROM messages WHERE direction = 'sent' AND ts > ?1"
        " AND app NOT IN (SELECT value FROM json_each(?2)) ORDER BY ts DESC, id DESC");
    st.bind(1, now() - days * DAY).bind(2, base::dump(names_list(AI_APPS)));
    while (found.size() < static_cast<std::size_t>(limit(k)) && st.step()) {
      std::string text = st.text(2);
      if (detail::_PROMISE().contains(text)) found.push_back({st.text(0), st.text(1), std::move(text), st.real(3), {}, {}});
    }
  }
  std::vector<ChatKey> chats;
  for (const auto& p : found) chats.emplace_back(p.app, p.channel);
  const auto rows = chat_rows(db, chats, false);
  // Which rows come before and after each promise, then all their texts in one read.
  std::vector<std::pair<std::vector<std::int64_t>, std::vector<std::int64_t>>> around;
  std::vector<std::int64_t> wanted;
  for (const auto& p : found) {
    auto& [before, after] = around.emplace_back();
    const auto& chat = rows.at({p.app, p.channel});
    auto first_later = std::upper_bound(chat.begin(), chat.end(), p.ts,
                                        [](double ts, const ChatRow& r) { return ts < r.ts; });
    auto first_same = std::lower_bound(chat.begin(), chat.end(), p.ts,
                                       [](const ChatRow& r, double ts) { return r.ts < ts; });
    if (first_same != chat.begin()) before.push_back(std::prev(first_same)->id);
    for (auto it = first_later; it != chat.end() && after.size() < LINES_AFTER_PROMISE; ++it)
      after.push_back(it->id);
    wanted.insert(wanted.end(), before.begin(), before.end());
    wanted.insert(wanted.end(), after.begin(), after.end());
  }
  const auto texts = whole_rows(db, wanted);
  for (std::size_t i = 0; i < found.size(); ++i) {
    found[i].before = lines_of(around[i].first, texts);
    found[i].after = lines_of(around[i].second, texts);
  }
  return found;
}

OpenThreads open_threads(int days, int k) {
  const double at = now();
  Connection db;
  Transaction tx(db, Transaction::DEFERRED);
  std::vector<std::pair<ChatKey, double>> chats;  // latest first
  {
    Statement st = db.prepare(
        "SELECT app, channel, max(ts) AS latest FROM messages"
        " WHERE direction IN ('sent', 'received') AND app IN (SELECT value FROM json_each(?1))"
        " AND ts > ?2 AND channel != '' GROUP BY app, channel ORDER BY latest DESC, app, channel");
    st.bind(1, base::dump(names_list(CHAT_APPS))).bind(2, at - days * DAY);
    while (st.step()) chats.push_back({{st.text(0), st.text(1)}, st.real(2)});
  }
  std::vector<ChatKey> keys;
  for (const auto& [chat, latest] : chats) keys.push_back(chat);
  const auto rows = chat_rows(db, keys, true);
  // The last lines of every chat that may wait, read in one go; whether a chat the user wrote
  // last waits for an answer depends on that line's words.
  std::vector<std::vector<std::int64_t>> last_lines(chats.size());
  std::vector<std::int64_t> wanted;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    const auto& lines = rows.at(chats[i].first);
    const double age = at - chats[i].second;
    const std::string& newest = lines.back().direction;
    if (!(newest == "received" && age > HOUR) && !(newest == "sent" && age > DAY)) continue;
    auto from = lines.size() > THREAD_LINES ? lines.end() - THREAD_LINES : lines.begin();
    for (auto it = from; it != lines.end(); ++it) last_lines[i].push_back(it->id);
    wanted.insert(wanted.end(), last_lines[i].begin(), last_lines[i].end());
  }
  const auto texts = whole_rows(db, wanted);
  OpenThreads result;
  for (std::size_t i = 0; i < chats.size(); ++i) {
    if (last_lines[i].empty()) continue;
    const auto& [chat, latest] = chats[i];
    ChatThread thread{chat.first, chat.second, latest, lines_of(last_lines[i], texts)};
    if (thread.lines.empty()) continue;
    const ChatLine& newest = thread.lines.back();
    auto& list = newest.direction == "received" ? result.reply : result.waiting;
    if (list.size() >= static_cast<std::size_t>(limit(k))) continue;
    if (newest.direction == "sent" && !detail::_ASKS().contains(newest.text)) continue;
    list.push_back(std::move(thread));
  }
  return result;
}

std::vector<ChatLine> chat_lines(const std::string& app, const std::string& channel, int k) {
  Connection db;
  Statement st = db.prepare(
      "SELECT direction, sender, text FROM messages WHERE app = ?1 AND channel = ?2"
      " AND direction IN ('sent', 'received') ORDER BY ts DESC, id DESC LIMIT ?3");
  st.bind(1, app).bind(2, channel).bind(3, limit(k));
  std::vector<ChatLine> lines;
  while (st.step()) lines.push_back({st.text(0), st.text(1), st.text(2)});
  std::reverse(lines.begin(), lines.end());
  return lines;
}

std::vector<ChannelCount> catch_up(int days) {
  Connection db;
  Statement st = db.prepare(
      "WITH last_word AS (SELECT app, channel, max(ts) AS ts FROM messages"
      "   WHERE direction = 'sent' GROUP BY app, channel)"
      " SELECT r.app, r.channel, count(*) AS n FROM messages r"
      " LEFT JOIN last_word w ON w.app = r.app AND w.channel = r.channel"
      " WHERE r.direction = 'received' AND r.channel != '' AND r.ts > ?1"
      " AND r.ts > coalesce(w.ts, 0)"
      " GROUP BY r.app, r.channel ORDER BY n DESC, max(r.ts) DESC LIMIT ?2");
  st.bind(1, now() - days * DAY).bind(2, std::int64_t{CATCH_UP_CHATS});
  std::vector<ChannelCount> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), static_cast<int>(st.int64(2))});
  return out;
}

std::optional<CatchUp> catch_up(const std::string& name, int days, int k) {
  if (name.empty()) return std::nullopt;
  Connection db;
  Transaction tx(db, Transaction::DEFERRED);
  CatchUp chat;
  {
    Statement st = db.prepare(
        "SELECT app, channel FROM messages WHERE direction IN ('sent', 'received')"
        " AND channel LIKE ?1 ESCAPE '\\' ORDER BY ts DESC, id DESC LIMIT 1");
    st.bind(1, like_anywhere(name));
    if (!st.step()) return std::nullopt;
    chat.app = st.text(0);
    chat.channel = st.text(1);
  }
  Statement st = db.prepare(
      "SELECT sender, text, ts FROM messages WHERE direction = 'received' AND app = ?1"
      " AND channel = ?2 AND ts > ?3 AND ts > (SELECT coalesce(max(ts), 0) FROM messages"
      "   WHERE direction = 'sent' AND app = ?1 AND channel = ?2)"
      " ORDER BY ts DESC, id DESC LIMIT ?4");
  st.bind(1, chat.app).bind(2, chat.channel).bind(3, now() - days * DAY).bind(4, limit(k));
  while (st.step()) chat.lines.push_back({st.text(0), st.text(1), st.real(2)});
  std::reverse(chat.lines.begin(), chat.lines.end());
  return chat;
}

std::vector<MessageRow> between(double start, double end, int k) {
  Connection db;
  Statement st = db.prepare(
      "SELECT app, channel, sender, direction, text, ts FROM messages WHERE ts >= ?1 AND ts < ?2"
      " ORDER BY ts, id LIMIT ?3");
  st.bind(1, start).bind(2, end).bind(3, limit(k));
  std::vector<MessageRow> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.real(5), nullptr});
  return out;
}

std::vector<MessageRow> received_since(double ts, int k) {
  Connection db;
  Statement st = db.prepare(
      "SELECT app, channel, sender, text, ts FROM messages WHERE direction = 'received' AND ts > ?1"
      " ORDER BY ts, id LIMIT ?2");
  st.bind(1, ts).bind(2, limit(k));
  std::vector<MessageRow> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), "received", st.text(3), st.real(4), nullptr});
  return out;
}

std::vector<SavedItem> saved(const std::string& query, int k) {
  Connection db;
  Statement st = db.prepare(
      "SELECT channel, text, ts FROM messages WHERE direction = 'saved' AND text LIKE ?1 ESCAPE '\\'"
      " ORDER BY ts DESC, id DESC LIMIT ?2");
  st.bind(1, like_anywhere(query)).bind(2, limit(k));
  std::vector<SavedItem> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), st.real(2)});
  return out;
}

std::vector<std::string> sent_samples(bool lang_hebrew, const std::string& channel, int k) {
  std::vector<std::pair<std::string, std::string>> rows;  // channel, text
  {
    Connection db;
    Statement st = db.prepare(
        "SELECT channel, text FROM messages WHERE direction = 'sent' AND app != 'Claude'"
        " AND length(text) BETWEEN ?1 AND ?2 ORDER BY ts DESC, id DESC LIMIT ?3");
    st.bind(1, std::int64_t{SAMPLE_SHORTEST}).bind(2, std::int64_t{SAMPLE_LONGEST});
    st.bind(3, std::int64_t{SAMPLES_READ});
    while (st.step()) {
      std::string text = st.text(1);
      if (holds_hebrew(text) == lang_hebrew) rows.emplace_back(st.text(0), std::move(text));
    }
  }
  if (!channel.empty()) {
    std::stable_partition(rows.begin(), rows.end(), [&](const auto& r) { return r.first == channel; });
  }
  std::vector<std::string> texts;
  for (auto& [ch, text] : rows) {
    if (texts.size() >= static_cast<std::size_t>(limit(k))) break;
    texts.push_back(std::move(text));
  }
  return texts;
}

std::vector<ChannelCount> seen_today(int k) {
  Connection db;
  Statement st = db.prepare(
      "SELECT app, channel, count(*) AS n FROM messages WHERE direction = 'seen' AND ts >= ?1"
      " GROUP BY app, channel ORDER BY n DESC, max(ts) DESC LIMIT ?2");
  st.bind(1, local_midnight(now())).bind(2, limit(k));
  std::vector<ChannelCount> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), static_cast<int>(st.int64(2))});
  return out;
}

std::vector<Notification> notifications(const std::string& app, double hours, int k) {
  Connection db;
  Statement st = db.prepare(
      "SELECT app, channel, text, ts FROM messages"
      " WHERE (CASE WHEN json_valid(context) THEN json_extract(context, '$.read') END) = 'notification'"
      " AND ts > ?1 AND app LIKE ?2 ESCAPE '\\' ORDER BY ts DESC, id DESC LIMIT ?3");
  st.bind(1, now() - hours * HOUR).bind(2, like_anywhere(app)).bind(3, limit(k));
  std::vector<Notification> out;
  while (st.step()) out.push_back({st.text(0), st.text(1), st.text(2), st.real(3)});
  return out;
}

}  // namespace memory
