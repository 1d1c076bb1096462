#pragma once
// The message memory: one SQLite file of everything the assistant may later be asked about,
// found by words (a trigram full-text index) and by meaning (a stored vector per row), plus
// the facts learned about the user and a viewer page. Every call opens its own connection,
// may run on any thread and lets a database failure reach its caller as a DatabaseError.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "base/regex.h"
#include "core/backend_types.h"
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
  std::string app;
  std::string channel;
  std::string sender;
  std::string direction;
  std::string text;
  double ts = 0;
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

namespace detail {
// The full-text query of a question: its words and their Hebrew variants, quoted, joined by OR.
std::string _terms(const std::string& question);
// A request to keep a fact ("remember this: ...", "... שמור את זה").
const base::Regex& _SAVE_ASKED();
// A row's identity for de-duplication (SHA-1 hex of app, direction, text and a time field).
std::string row_identity(std::string_view app, std::string_view direction, std::string_view text,
                         double ts, const base::Json& context);
}  // namespace detail

}  // namespace memory
