#pragma once
// The message memory: one SQLite file of everything the assistant may later be asked about,
// found by words (a trigram full-text index) and by meaning (a stored vector per row), plus
// the facts learned about the user and a viewer page. Every call opens its own connection,
// may run on any thread and lets a database failure reach its caller as a DatabaseError.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/regex.h"
#include "core/backend_types.h"
#include "core/services.h"
#include "memory/sqlite.h"

namespace memory {

inline constexpr int HITS = 50;                 // rows each of the two searches contributes
inline constexpr double MIN_SIMILARITY = 0.2;   // least score of a meaning hit
inline constexpr int SEEN_DAYS = 30;            // how long a seen screen line stays seen

extern const std::vector<std::string> CHAT_APPS;  // chats that may wait for an answer
extern const std::vector<std::string> AI_APPS;    // sent messages there are prompts, not promises

// A word: runs of letters, digits or underscores joined by single quote marks (" ' ׳ ״).
const base::Regex& WORD();

std::filesystem::path MEMORY_DIR();  // ~/.kelbrin_memory, against $HOME at each use
std::filesystem::path DB_PATH();     // MEMORY_DIR()/messages.db

// What `add` takes: the row the back end's readers make.
using MessageRow = core::MessageRow;

// One row as `search` returns it.
struct MessageHit {
  std::int64_t id = 0;
  MessageRow row;  // its context left out
};

// A row's vector: the embedding model's name and its numbers.
struct Vector {
  std::string model;
  std::vector<double> numbers;
};

// Given the rows each `add` kept (the context left out), after the commit, on the caller's
// thread. Empty: nothing is called.
using NewRowsHook = std::function<void(const std::vector<MessageRow>&)>;
void set_on_new(NewRowsHook hook);

// Rows in.
std::vector<MessageRow> add(const std::vector<MessageRow>& rows);
std::vector<std::string> unseen(const std::string& app, const std::vector<std::string>& lines);
std::optional<std::string> indexed(const std::string& path);
void set_document(const std::string& path, const std::string& version,
                  const std::vector<MessageRow>& pieces);
std::vector<std::pair<std::int64_t, std::string>> unembedded(int limit);
void set_vectors(const std::vector<std::pair<std::int64_t, std::optional<Vector>>>& vectors);
void forget_vectors(const std::string& model);
int prune(const std::vector<std::string>& apps, double before);
void forget_all();

// Word hits (bm25) and meaning hits (dot product with `vector`) merged by reciprocal rank.
std::vector<MessageHit> search(const std::string& question,
                               const std::optional<Vector>& vector = std::nullopt, int k = 30);

// Facts about the user and the ones the user refused.
std::vector<std::string> facts();
void remember(const std::string& fact);
std::vector<std::string> forget(const std::string& words);
std::optional<std::string> similar(const std::string& fact, const std::vector<std::string>& among);
std::vector<std::string> declined();
void decline(const std::string& fact);

// Writes the viewer page and its data script; returns the page's path.
std::filesystem::path export_html();

// ---- Questions over the kept rows. Each reads with a connection of its own and changes
// nothing; "newest first" is by time, then by row id.

// One message of a chat: direction ("sent" or "received"), sender and text.
using ChatLine = core::ChatLine;

// The rows of the people some words name, and the words that named someone (lowercased).
struct PersonHits {
  std::vector<MessageHit> hits;
  std::set<std::string> names;
};

// A sent message that looks like a promise, with the message before it in its chat and up to
// three after it.
struct Promise {
  std::string app, channel, text;
  double ts = 0;
  std::vector<ChatLine> before, after;
};

// A chat and its last lines, oldest first; `ts` is its latest message's time.
struct ChatThread {
  std::string app, channel;
  double ts = 0;
  std::vector<ChatLine> lines;
};

// Chats the user should answer, and chats where the user waits for an answer.
struct OpenThreads {
  std::vector<ChatThread> reply, waiting;
};

struct CatchUpLine {
  std::string sender, text;
  double ts = 0;
};

// What one chat said since the user last wrote there, oldest first.
struct CatchUp {
  std::string app, channel;
  std::vector<CatchUpLine> lines;
};

// How many rows one channel of an application has among those asked about.
struct ChannelCount {
  std::string app, channel;
  int count = 0;
  bool operator==(const ChannelCount&) const = default;
};

// An item saved to read later: its title and its title, link and summary on three lines.
struct SavedItem {
  std::string title, text;
  double ts = 0;
};

// A notification banner as it was kept.
struct Notification {
  std::string app, title, text;
  double ts = 0;
};

// The `k` newest rows (no meeting pieces) of chats named for, or messages sent by, someone the
// words name in either script; a message found by its sender brings the user's next message in
// that chat.
PersonHits by_person(const std::vector<std::string>& words, int k = 20);
// The user's sent messages of the last `days` days that look like promises, newest first; never
// those to an assistant (AI_APPS).
std::vector<Promise> promises(int days = 14, int k = 30);
// Chats active in the last `days` days whose newest line, received over an hour ago, waits for
// the user ("reply"), or whose newest line is the user's question of over a day ago ("waiting").
OpenThreads open_threads(int days = 7, int k = 30);
// The chat's last `k` messages, oldest first.
std::vector<ChatLine> chat_lines(const std::string& app, const std::string& channel, int k = 12);
// Up to 15 chats with messages received in the last `days` days after the user last wrote
// there, most first.
std::vector<ChannelCount> catch_up(int days = 7);
// The newest chat whose name holds `name` (as written; Latin letters in any case) and its last
// `k` messages received since the user last wrote there; none when no chat has that name or
// the name is empty.
std::optional<CatchUp> catch_up(const std::string& name, int days = 7, int k = 150);
// Rows with start <= ts < end, oldest first (the context left out).
std::vector<MessageRow> between(double start, double end, int k = 2000);
// Received rows after `ts`, oldest first (the context left out).
std::vector<MessageRow> received_since(double ts, int k = 100);
// Items saved to read later whose text holds `query` as written, newest first.
std::vector<SavedItem> saved(const std::string& query = "", int k = 30);
// Texts of 25 to 400 characters the user sent (not to "Claude"), newest first, with a Hebrew
// letter or without one as asked, those to `channel` first.
std::vector<std::string> sent_samples(bool lang_hebrew, const std::string& channel = "", int k = 8);
// The windows watched since local midnight, most pieces first.
std::vector<ChannelCount> seen_today(int k = 15);
// Notification banners of the last `hours` hours from applications whose name holds `app`,
// newest first.
std::vector<Notification> notifications(const std::string& app = "", double hours = 24, int k = 80);

// Whether a word of a question names a word of a person's or a chat's name, in either script.
bool _same_name(std::string_view word, std::string_view name_word);

// The full-text query of a question: its words and their Hebrew variants, quoted, joined by OR.
std::string _terms(const std::string& question);

namespace detail {

// The same terms, those of each word together: its plain and Hebrew forms, without a prefix
// letter, with ו; a term met before is left out.
std::vector<std::vector<std::string>> word_terms(const std::string& question);
// A request to keep a fact ("remember this: ...", "... שמור את זה").
const base::Regex& _SAVE_ASKED();
// The consonant skeletons of a name word, alike for its Hebrew and its Latin spelling.
std::set<std::string> _skeletons(std::string_view word);
// A sent message that promises something; a sent message that asks for an answer.
const base::Regex& _PROMISE();
const base::Regex& _ASKS();
// A row's identity for de-duplication (SHA-1 hex of app, direction, text and a time field).
std::string row_identity(std::string_view app, std::string_view direction, std::string_view text,
                         double ts, const base::Json& context);

}  // namespace detail

}  // namespace memory
