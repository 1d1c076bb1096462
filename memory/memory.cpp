#include "memory/memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <mutex>
#include <span>
#include <system_error>
#include <unordered_set>

#include "base/clock.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/text.h"
#include "memory/half_vectors.h"
#include "memory/scan_connections.h"
#include "memory/store.h"
#include "memory/vector_blocks.h"
#include "memory/vector_file.h"

namespace memory {

const std::vector<std::string> CHAT_APPS = {"WhatsApp", "Slack",           "Messages", "Telegram",
                                            "Signal",   "Microsoft Teams", "Discord",  "Messenger"};
const std::vector<std::string> AI_APPS = {"Claude", "ChatGPT", "Code", "Cursor", "Orvessa"};

const base::Regex& WORD() {
  static const base::Regex pattern(R"re(\w+(?:["'\x{05F3}\x{05F4}]\w+)*)re");
  return pattern;
}

std::filesystem::path MEMORY_DIR() { return base::files::expand("~/.kelbrin_memory"); }

std::filesystem::path DB_PATH() { return MEMORY_DIR() / "messages.db"; }

namespace {

constexpr int SEEN_BATCH = 500;  // identities per lookup statement

// Rows per insert statement. The full-text index writes its pending terms to disk as a new
// segment at every statement's savepoint, so a statement per row would write a segment per
// row and keep the index merging them; 8 parameters a row keeps a chunk under SQLite's
// oldest limit of 999 parameters.
constexpr std::size_t INSERT_CHUNK = 100;

const char* const SCHEMA = R"sql(
CREATE TABLE IF NOT EXISTS messages (
  id INTEGER PRIMARY KEY, app TEXT, channel TEXT, sender TEXT, direction TEXT, text TEXT,
  ts REAL, hash TEXT UNIQUE, lang TEXT, vec BLOB, context TEXT);
CREATE TABLE IF NOT EXISTS documents (path TEXT PRIMARY KEY, version TEXT);
CREATE TABLE IF NOT EXISTS seen_lines (hash TEXT PRIMARY KEY, ts REAL);
CREATE VIRTUAL TABLE IF NOT EXISTS messages_fts USING fts5(
  text, channel, sender, content='messages', content_rowid='id', tokenize='trigram');
CREATE TRIGGER IF NOT EXISTS messages_ai AFTER INSERT ON messages BEGIN
  INSERT INTO messages_fts(rowid, text, channel, sender)
  VALUES (new.id, new.text, new.channel, new.sender);
END;
CREATE TRIGGER IF NOT EXISTS messages_ad AFTER DELETE ON messages BEGIN
  INSERT INTO messages_fts(messages_fts, rowid, text, channel, sender)
  VALUES ('delete', old.id, old.text, old.channel, old.sender);
END;
)sql";

// A named sender's rows that its chat's name does not find already: a group's, not the user's
// own (no sender) nor those of a chat named after its one person. Every row in an index is a
// page a batch writes in a random place; these are a few of a batch's rows, where an index of
// every sender took them all.
const char* const GROUP_SENDER_INDEX =
    "CREATE INDEX messages_group_sender ON messages (sender, ts)"
    " WHERE sender IS NOT channel AND sender != ''";

// The people known to the memory: every name a chat or a sender goes by (meetings aside), with
// the number of rows that use it, so that the person search compares a few thousand names
// rather than reading every row. Triggers keep it as rows come and go, whoever writes them; the
// indexes find a named chat's or sender's newest rows.
const char* const NAMES_SCHEMA = R"sql(
CREATE TABLE names (name TEXT PRIMARY KEY, uses INTEGER NOT NULL) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS messages_channel ON messages (channel, ts);
CREATE TRIGGER names_ai AFTER INSERT ON messages WHEN new.app != 'Meeting' BEGIN
  INSERT INTO names (name, uses) SELECT new.channel, 1 WHERE new.channel != ''
    ON CONFLICT (name) DO UPDATE SET uses = uses + 1;
  INSERT INTO names (name, uses) SELECT new.sender, 1 WHERE new.sender != ''
    ON CONFLICT (name) DO UPDATE SET uses = uses + 1;
END;
CREATE TRIGGER names_ad AFTER DELETE ON messages WHEN old.app != 'Meeting' BEGIN
  UPDATE names SET uses = uses - 1 WHERE name = old.channel;
  UPDATE names SET uses = uses - 1 WHERE name = old.sender;
  DELETE FROM names WHERE name IN (old.channel, old.sender) AND uses <= 0;
END;
INSERT INTO names (name, uses)
  SELECT name, count(*) FROM (
    SELECT channel AS name FROM messages WHERE app != 'Meeting'
    UNION ALL SELECT sender FROM messages WHERE app != 'Meeting')
  WHERE name != '' GROUP BY name;
)sql";

// How many times a name came or went: the person search keeps its reading of the names while
// the count stays. It starts at a random number, so that a store made anew never repeats the
// count another store had; half the range leaves room for as many changes as a store will see.
const char* const NAME_CHANGES_SCHEMA = R"sql(
CREATE TABLE name_changes (changes INTEGER NOT NULL);
INSERT INTO name_changes (changes) VALUES (abs(random() / 2));
CREATE TRIGGER name_changes_ai AFTER INSERT ON names BEGIN
  UPDATE name_changes SET changes = changes + 1;
END;
CREATE TRIGGER name_changes_ad AFTER DELETE ON names BEGIN
  UPDATE name_changes SET changes = changes + 1;
END;
)sql";

std::mutex& hook_mutex() {
  static std::mutex mu;
  return mu;
}

NewRowsHook& hook() {
  static NewRowsHook h;
  return h;
}

// The database file, made empty with mode 0600 before SQLite first opens it, so that it is
// never readable by others.
std::filesystem::path private_file(const std::filesystem::path& path) {
  if (base::files::exists(path)) return path;
  base::files::make_private_dir(path.parent_path());
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (errno == EEXIST) return path;  // another caller made it first
    throw std::system_error(errno, std::generic_category(), "creating " + path.string());
  }
  ::close(fd);
  return path;
}

int user_version(Database& db) {
  Statement st = db.prepare("PRAGMA user_version");
  st.step();
  return static_cast<int>(st.int64(0));
}

// Keeps the first row of each identity (oldest first) and gives every remaining row its
// identity as hash, for databases made before the identity rule.
void deduplicate(Database& db) {
  std::vector<std::int64_t> doomed;
  std::vector<std::pair<std::int64_t, std::string>> kept;
  {
    std::unordered_set<std::string> identities;
    Statement st = db.prepare(
        "SELECT id, app, direction, text, ts, context FROM messages ORDER BY ts, id");
    while (st.step()) {
      base::Json context = nullptr;
      if (auto raw = st.text_or_null(5)) {
        if (auto parsed = base::try_parse_json(*raw)) context = std::move(*parsed);
      }
      std::string identity =
          detail::row_identity(st.text(1), st.text(2), st.text(3), st.real(4), context);
      if (identities.insert(identity).second) {
        kept.emplace_back(st.int64(0), std::move(identity));
      } else {
        doomed.push_back(st.int64(0));
      }
    }
  }
  // One statement, so that the full-text index records the deletions as one segment.
  base::Json doomed_ids = base::Json::array();
  for (auto id : doomed) doomed_ids.push_back(id);
  db.prepare("DELETE FROM messages WHERE id IN (SELECT value FROM json_each(?1))")
      .bind(1, base::dump(doomed_ids))
      .run();
  // Old hashes may equal another row's new identity: clear them all before setting any.
  db.exec("UPDATE messages SET hash = NULL");
  Statement set = db.prepare("UPDATE messages SET hash = ?1 WHERE id = ?2");
  for (const auto& [id, identity] : kept) {
    set.bind(1, identity).bind(2, id).run();
    set.reset();
  }
}

// Every batch that `add` keeps becomes one segment of the word index, and FTS5 merges a
// level's segments once there are this many of them. Its default of 4 rewrites each posting
// more often than the searches need: at 8 a batch of 100 rows writes about 15 % less and
// spends less time merging, while a search still reads only a few segments. A setting of the
// index, kept in the database, so it is made once.
constexpr int INDEX_AUTOMERGE = 8;

// What a database needs once: the clean-up and the word index's merge setting.
void first_use(Database& db) {
  Transaction tx(db);
  if (user_version(db) >= 1) return;  // another connection did it while this one waited
  deduplicate(db);
  db.prepare("INSERT INTO messages_fts(messages_fts, rank) VALUES ('automerge', ?1)")
      .bind(1, static_cast<std::int64_t>(INDEX_AUTOMERGE))
      .run();
  db.exec("PRAGMA user_version = 1");
  detail::refresh_vector_blocks(db);
  tx.commit();
}

// A store made before the table of names gains it, filled from the rows it holds, in one
// transaction with its triggers, so that no row added meanwhile is missed or counted twice; one
// made before the count of the names' changes gains the count. A
// store whose index held every sender has it made anew for the senders a chat's name misses.
void ensure_names(Database& db) {
  detail::create_once(db, "names", NAMES_SCHEMA);
  detail::create_once(db, "name_changes", NAME_CHANGES_SCHEMA);
  if (detail::has_index(db, "messages_group_sender")) return;
  Transaction tx(db);
  if (detail::has_index(db, "messages_group_sender")) return;  // made meanwhile by another
  db.exec("DROP INDEX IF EXISTS messages_sender");
  db.exec(GROUP_SENDER_INDEX);
  tx.commit();
}

// Writes go to a write-ahead log beside the file: a commit appends its pages once and waits on
// one sync, where the rollback journal wrote each page twice and synced three times, and
// readers (the scanning connections, vimbry's read-only sqlite3) go on reading the last commit
// while a writer writes. The mode is kept in the file, so a store made before it switches at
// its first use; a store another connection is using meanwhile switches at a later one.
void write_ahead(Database& db) {
  {
    Statement mode = db.prepare("PRAGMA journal_mode");
    if (mode.step() && mode.text_view(0) == "wal") return;
  }
  try {
    db.exec("PRAGMA journal_mode = WAL");
  } catch (const DatabaseError& e) {
    if ((e.code & 0xff) != SQLITE_BUSY && (e.code & 0xff) != SQLITE_LOCKED) throw;
  }
}

// The log is copied back into the database once it holds this many pages, not SQLite's 1,000: a
// batch of rows changes 300 to 500 pages, so the default copied every second or third batch
// and synced the database each time, and a page the batches change again and again (an
// index's, the word index's) is copied once in ten thousand rather than once in a thousand.
// The log's file grows to about 40 MB; every commit is still synced.
const char* const LOG_CHECKPOINT = "PRAGMA wal_autocheckpoint = 10000";

bool truthy(const base::Json& value) {
  if (value.is_null()) return false;
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_number()) return value.get<double>() != 0;
  return !value.empty();
}

std::optional<std::string> context_text(const base::Json& context) {
  if (context.is_null() || (context.is_object() && context.empty())) return std::nullopt;
  base::DumpOptions options;
  options.ensure_ascii = false;
  return base::dump(context, options);
}

bool has_entry(Database& db, std::string_view type, const char* name) {
  Statement st = db.prepare("SELECT 1 FROM sqlite_master WHERE type = ?1 AND name = ?2");
  st.bind(1, type).bind(2, std::string_view(name));
  return st.step();
}

// A row ready to insert: its text as stored, its identity and its context as JSON text.
struct Candidate {
  const MessageRow* row;
  std::string text, identity;
  std::optional<std::string> context;
};

std::string insert_sql(std::size_t rows) {
  std::string sql =
      "INSERT OR IGNORE INTO messages (app, channel, sender, direction, text, ts, hash, context)"
      " VALUES ";
  for (std::size_t i = 0; i < rows; ++i) {
    if (i) sql += ',';
    sql += "(?,?,?,?,?,?,?,?)";
  }
  return sql + " RETURNING hash";
}

// Inserts the rows not kept before with one statement; returns the identities inserted.
std::unordered_set<std::string> insert_chunk(Statement& insert, std::span<const Candidate> chunk) {
  for (std::size_t i = 0; i < chunk.size(); ++i) {
    const Candidate& c = chunk[i];
    int p = static_cast<int>(i) * 8;
    insert.bind(p + 1, c.row->app).bind(p + 2, c.row->channel).bind(p + 3, c.row->sender);
    insert.bind(p + 4, c.row->direction).bind(p + 5, c.text).bind(p + 6, c.row->ts);
    insert.bind(p + 7, c.identity);
    if (c.context) {
      insert.bind(p + 8, *c.context);
    } else {
      insert.bind_null(p + 8);
    }
  }
  // Ignored rows return nothing, and what is returned need not follow the rows' order.
  std::unordered_set<std::string> inserted;
  while (insert.step()) inserted.insert(insert.text(0));
  return inserted;
}

// A full chunk's statement is kept with the writer and compiled once, not for every batch
// (0.4-0.5 ms of a batch at 300,000 rows); a shorter one is compiled for its rows.
std::unordered_set<std::string> insert_rows(Database& db, std::span<const Candidate> chunk) {
  if (chunk.size() == INSERT_CHUNK) {
    static const std::string full = insert_sql(INSERT_CHUNK);
    ReusedStatement insert = db.reuse(full);
    return insert_chunk(*insert, chunk);
  }
  Statement insert = db.prepare(insert_sql(chunk.size()));
  return insert_chunk(insert, chunk);
}

}  // namespace

Connection::Connection() : Database(private_file(DB_PATH()), detail::BUSY_MS) {
  write_ahead(*this);
  exec(LOG_CHECKPOINT);
  exec(SCHEMA);
  try {
    exec("ALTER TABLE messages ADD COLUMN context TEXT");
  } catch (const DatabaseError& e) {
    if (std::string_view(e.what()).find("duplicate column name") == std::string_view::npos) throw;
  }
  ensure_names(*this);
  detail::ensure_vector_blocks(*this);
  detail::ensure_vector_copies(*this);
  if (user_version(*this) < 1) first_use(*this);
}

namespace detail {

// The time as the identity spells it: the shortest text that reads back as the same double,
// in plain notation, always with a digit after the point.
std::string time_text(double ts) {
  char buf[400];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, ts, std::chars_format::fixed);
  std::string text(buf, ec == std::errc() ? end : buf);
  if (std::isfinite(ts) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

bool has_table(Database& db, const char* name) { return has_entry(db, "table", name); }

bool has_index(Database& db, const char* name) { return has_entry(db, "index", name); }

void create_once(Database& db, const char* table, const char* schema) {
  if (has_table(db, table)) return;
  Transaction tx(db);
  if (has_table(db, table)) return;  // another connection made it while this one waited
  db.exec(schema);
  tx.commit();
}

std::string collapse_space(std::string_view text) {
  return base::text::join(base::text::split_ws(text), " ");
}

std::string row_identity(std::string_view app, std::string_view direction, std::string_view text,
                         double ts, const base::Json& context) {
  bool names_chat = context.is_object() && context.contains("chat") && truthy(context["chat"]);
  std::string joined;
  joined.append(app).push_back('\0');
  joined.append(direction).push_back('\0');
  joined.append(text).push_back('\0');
  if (direction == "sent" && !names_chat) joined += time_text(ts);
  return base::digest::sha1_hex(joined);
}

}  // namespace detail

void set_on_new(NewRowsHook h) {
  std::lock_guard lock(hook_mutex());
  hook() = std::move(h);
}

std::vector<MessageRow> add(const std::vector<MessageRow>& rows) {
  std::vector<Candidate> candidates;
  for (const auto& row : rows) {
    std::string text = detail::collapse_space(row.text);
    if (text.empty()) continue;
    std::string identity = detail::row_identity(row.app, row.direction, text, row.ts, row.context);
    candidates.push_back({&row, std::move(text), std::move(identity), context_text(row.context)});
  }
  std::vector<MessageRow> fresh;
  {
    detail::KeptWriter writer;
    Database& db = writer.db();
    // Each insert statement keeps the pages it changes in a statement journal, so that a
    // failure can undo the statement alone; SQLite writes that journal to a temporary file
    // past 64 KB, a third of a batch's writes. A chunk's pages are a megabyte or two of memory.
    db.exec("PRAGMA temp_store = MEMORY");
    Transaction tx(db);
    for (std::size_t start = 0; start < candidates.size(); start += INSERT_CHUNK) {
      std::span<const Candidate> chunk(candidates.data() + start,
                                       std::min(INSERT_CHUNK, candidates.size() - start));
      auto inserted = insert_rows(db, chunk);
      for (const auto& c : chunk) {
        // erased, so that a row repeated within the batch is new only the first time
        if (inserted.erase(c.identity)) {
          const MessageRow& row = *c.row;
          fresh.push_back({row.app, row.channel, row.sender, row.direction, c.text, row.ts, nullptr});
        }
      }
    }
    tx.commit();
  }
  if (fresh.empty()) return fresh;
  if (base::files::exists(MEMORY_DIR() / "messages.html")) export_html();
  NewRowsHook call;
  {
    std::lock_guard lock(hook_mutex());
    call = hook();
  }
  if (call) call(fresh);
  return fresh;
}

std::vector<std::string> unseen(const std::string& app, const std::vector<std::string>& lines) {
  std::vector<std::pair<std::string, std::string>> candidates;  // identity, line
  {
    std::unordered_set<std::string> listed;
    for (const auto& line : lines) {
      std::string identity = base::digest::sha1_hex(app + '\0' + line);
      if (listed.insert(identity).second) candidates.emplace_back(std::move(identity), line);
    }
  }
  double now = base::clock().time();
  Connection db;
  Transaction tx(db);
  db.prepare("DELETE FROM seen_lines WHERE ts < ?1").bind(1, now - SEEN_DAYS * 86400.0).run();
  std::unordered_set<std::string> known;
  for (std::size_t start = 0; start < candidates.size(); start += SEEN_BATCH) {
    std::size_t n = std::min<std::size_t>(SEEN_BATCH, candidates.size() - start);
    std::string sql = "SELECT hash FROM seen_lines WHERE hash IN (";
    for (std::size_t i = 0; i < n; ++i) sql += i ? ",?" : "?";
    sql += ")";
    Statement st = db.prepare(sql);
    for (std::size_t i = 0; i < n; ++i) st.bind(static_cast<int>(i + 1), candidates[start + i].first);
    while (st.step()) known.insert(st.text(0));
  }
  std::vector<std::string> fresh;
  Statement insert = db.prepare("INSERT INTO seen_lines (hash, ts) VALUES (?1, ?2)");
  for (auto& [identity, line] : candidates) {
    if (known.count(identity)) continue;
    insert.bind(1, identity).bind(2, now).run();
    insert.reset();
    fresh.push_back(std::move(line));
  }
  tx.commit();
  return fresh;
}

std::optional<std::string> indexed(const std::string& path) {
  Connection db;
  Statement st = db.prepare("SELECT version FROM documents WHERE path = ?1");
  st.bind(1, path);
  if (!st.step()) return std::nullopt;
  return st.text(0);
}

void set_document(const std::string& path, const std::string& version,
                  const std::vector<MessageRow>& pieces) {
  {
    Connection db;
    Transaction tx(db);
    db.prepare(
          "DELETE FROM messages"
          " WHERE (CASE WHEN json_valid(context) THEN json_extract(context, '$.path') END) = ?1")
        .bind(1, path)
        .run();
    db.prepare("INSERT OR REPLACE INTO documents (path, version) VALUES (?1, ?2)")
        .bind(1, path)
        .bind(2, version)
        .run();
    detail::refresh_vector_blocks(db);
    tx.commit();
  }
  add(pieces);
}

std::vector<std::pair<std::int64_t, std::string>> unembedded(int limit) {
  Connection db;
  Statement st = db.prepare("SELECT id, text FROM messages WHERE vec IS NULL LIMIT ?1");
  st.bind(1, static_cast<std::int64_t>(limit));
  std::vector<std::pair<std::int64_t, std::string>> out;
  while (st.step()) out.emplace_back(st.int64(0), st.text(1));
  return out;
}

void set_vectors(const std::vector<std::pair<std::int64_t, std::optional<Vector>>>& vectors) {
  Connection db;
  Transaction tx(db);
  Statement update = db.prepare("UPDATE messages SET lang = ?1, vec = ?2 WHERE id = ?3");
  for (const auto& [id, vector] : vectors) {
    std::vector<unsigned char> blob;
    if (vector) blob = detail::to_half_blob(vector->numbers);
    update.bind(1, vector ? std::string_view(vector->model) : std::string_view());
    update.bind_blob(2, blob).bind(3, id).run();
    update.reset();
  }
  detail::refresh_vector_blocks(db);
  tx.commit();
}

void forget_vectors(const std::string& model) {
  Connection db;
  Transaction tx(db);
  db.prepare("UPDATE messages SET lang = NULL, vec = NULL WHERE coalesce(lang, '') != ?1")
      .bind(1, model)
      .run();
  detail::refresh_vector_blocks(db);
  tx.commit();
}

int prune(const std::vector<std::string>& apps, double before) {
  base::Json app_list = base::Json::array();
  for (const auto& app : apps) app_list.push_back(app);
  Connection db;
  Transaction tx(db);
  db.prepare("DELETE FROM messages WHERE app IN (SELECT value FROM json_each(?1)) AND ts < ?2")
      .bind(1, base::dump(app_list))
      .bind(2, before)
      .run();
  int gone = db.changes();
  // Rows without a context, or whose context names no path, name no source.
  db.exec(
      "DELETE FROM documents WHERE version != 'secret' AND path NOT IN ("
      " SELECT p FROM (SELECT CASE WHEN json_valid(context) THEN json_extract(context, '$.path')"
      " END AS p FROM messages) WHERE p IS NOT NULL)");
  detail::refresh_vector_blocks(db);
  tx.commit();
  return gone;
}

void forget_all() {
  detail::close_scan_connections();  // their mappings would keep the deleted file's pages
  const auto dir = MEMORY_DIR();
  // SQLite's journal and WAL files would otherwise pair with the next, fresh database.
  for (const char* name : {"messages.db", "messages.db-journal", "messages.db-wal",
                           "messages.db-shm", "messages.html", "messages.js"}) {
    std::error_code ec;
    std::filesystem::remove(dir / name, ec);  // a missing file is no error
    if (ec) throw std::filesystem::filesystem_error("forgetting the memory", dir / name, ec);
  }
  detail::remove_vector_files("");  // the vectors' copy, with the mapping the search keeps
}

}  // namespace memory
