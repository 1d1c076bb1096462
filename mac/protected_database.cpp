#include "mac/protected_database.h"

#include <fmt/format.h>

#include "base/files.h"
#include "base/text.h"
#include "base/url.h"
#include "core/debug_log.h"
#include "mac/permissions.h"

namespace mac {

namespace {

memory::Statement bound_statement(memory::Database& db, std::string_view sql,
                                  const std::vector<SqlValue>& values) {
  auto statement = db.prepare(sql);
  for (std::size_t i = 0; i < values.size(); ++i) {
    int at = static_cast<int>(i) + 1;
    std::visit(
        [&](const auto& value) {
          using T = std::decay_t<decltype(value)>;
          if constexpr (std::is_same_v<T, std::monostate>) statement.bind_null(at);
          else if constexpr (std::is_same_v<T, std::vector<unsigned char>>)
            statement.bind_blob(at, value);
          else statement.bind(at, value);
        },
        values[i]);
  }
  return statement;
}

}  // namespace

SqlRows query_rows(memory::Database& db, std::string_view sql,
                   const std::vector<SqlValue>& values) {
  auto statement = bound_statement(db, sql, values);
  SqlRows rows;
  while (statement.step()) {
    SqlRow row;
    row.reserve(static_cast<std::size_t>(statement.columns()));
    for (int col = 0; col < statement.columns(); ++col) {
      switch (statement.type(col)) {
        case SQLITE_INTEGER: row.emplace_back(statement.int64(col)); break;
        case SQLITE_FLOAT: row.emplace_back(statement.real(col)); break;
        case SQLITE_TEXT: row.emplace_back(statement.text(col)); break;
        case SQLITE_BLOB: {
          auto bytes = statement.blob(col);
          row.emplace_back(std::vector<unsigned char>(bytes.begin(), bytes.end()));
          break;
        }
        default: row.emplace_back(std::monostate{});
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string read_only_uri(const std::filesystem::path& path) {
  return "file:" + base::url::percent_encoded(path.string(), "/-._~") + "?mode=ro";
}

std::optional<std::int64_t> integer_at(const SqlRow& row, std::size_t col) {
  if (col >= row.size()) return std::nullopt;
  if (const auto* v = std::get_if<std::int64_t>(&row[col])) return *v;
  return std::nullopt;
}

std::optional<double> number_at(const SqlRow& row, std::size_t col) {
  if (col >= row.size()) return std::nullopt;
  if (const auto* v = std::get_if<double>(&row[col])) return *v;
  if (const auto* v = std::get_if<std::int64_t>(&row[col])) return static_cast<double>(*v);
  return std::nullopt;
}

std::optional<std::string> text_at(const SqlRow& row, std::size_t col) {
  if (col >= row.size()) return std::nullopt;
  if (std::holds_alternative<std::monostate>(row[col])) return std::string();
  if (const auto* v = std::get_if<std::string>(&row[col])) return base::text::valid_utf8(*v);
  return std::nullopt;
}

std::optional<std::string> text_or_bytes_at(const SqlRow& row, std::size_t col) {
  if (col >= row.size()) return std::nullopt;
  if (const auto* v = std::get_if<std::vector<unsigned char>>(&row[col]))
    return base::text::valid_utf8(std::string_view(reinterpret_cast<const char*>(v->data()), v->size()));
  return text_at(row, col);
}

void each_row(memory::Database& db, std::string_view sql, const std::vector<SqlValue>& values,
              const std::function<void(const memory::Statement&)>& row) {
  auto statement = bound_statement(db, sql, values);
  while (statement.step()) row(statement);
}

std::optional<std::int64_t> integer_at(const memory::Statement& row, int col) {
  if (row.type(col) != SQLITE_INTEGER) return std::nullopt;
  return row.int64(col);
}

std::optional<std::string_view> raw_text_at(const memory::Statement& row, int col) {
  switch (row.type(col)) {
    case SQLITE_NULL: return std::string_view();
    case SQLITE_TEXT: return row.text_view(col);
    default: return std::nullopt;
  }
}

std::optional<std::string> text_at(const memory::Statement& row, int col) {
  auto text = raw_text_at(row, col);
  if (!text) return std::nullopt;
  return base::text::valid_utf8(*text);
}

bool _with_protected(const std::filesystem::path& path,
                     const std::function<void(memory::Database&)>& read, int busy_ms) {
  try {
    // The system refuses these files to a program without Full Disk Access; this Mac's
    // permission stands in for that refusal.
    if (!full_disk_access())
      throw memory::DatabaseError(SQLITE_AUTH, "authorization denied");
    memory::Database db(memory::FileUri{read_only_uri(path)}, busy_ms);
    // A read of thousands of rows, as the texts' is, jumps between the messages, their chats
    // and the indexes, which outgrow SQLite's default 2 MB of cached pages; pages are cached
    // as they are read, so a small file takes no more.
    db.exec("PRAGMA cache_size = -16384");
    read(db);
    return true;
  } catch (const std::exception& e) {
    if (base::files::exists(path))
      core::debug(fmt::format("Could not read {}: {}", path.string(), e.what()));
    return false;
  }
}

namespace detail {

SqlRows _read_protected(const std::filesystem::path& path, std::string_view query,
                        const std::vector<SqlValue>& values, int busy_ms) {
  SqlRows rows;
  if (!_with_protected(path, [&](memory::Database& db) { rows = query_rows(db, query, values); }, busy_ms))
    return {};
  return rows;
}

}  // namespace detail
}  // namespace mac
