#pragma once
// Reading other applications' SQLite databases without getting in their way: opened read-only
// with a busy wait, every value bound, every row taken at once so no lock outlives the call.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "memory/sqlite.h"

namespace mac {

// One column's value as SQLite stored it: NULL, INTEGER, REAL, TEXT or BLOB.
using SqlValue =
    std::variant<std::monostate, std::int64_t, double, std::string, std::vector<unsigned char>>;
using SqlRow = std::vector<SqlValue>;
using SqlRows = std::vector<SqlRow>;

// Every row `sql` gives with `values` bound in order. Throws memory::DatabaseError.
SqlRows query_rows(memory::Database& db, std::string_view sql, const std::vector<SqlValue>& values);
// The same rows handed to `row` one by one as the statement's current row, valid during the
// call, for a reader that takes the values straight from the statement.
void each_row(memory::Database& db, std::string_view sql, const std::vector<SqlValue>& values,
              const std::function<void(const memory::Statement&)>& row);

// The read-only `file:` URI of a path, every byte outside the unreserved set percent-escaped so
// that no "?", "#" or "%" in a folder's name changes what is opened.
std::string read_only_uri(const std::filesystem::path& path);

// Typed reads of a row's columns: nothing when the column holds another type, so that a row
// not of the documented types is skipped whole. Text columns read NULL as "".
std::optional<std::int64_t> integer_at(const SqlRow& row, std::size_t col);
std::optional<double> number_at(const SqlRow& row, std::size_t col);  // INTEGER or REAL
std::optional<std::string> text_at(const SqlRow& row, std::size_t col);
// TEXT, or a BLOB read as text; bad UTF-8 is replaced either way. NULL reads as "".
std::optional<std::string> text_or_bytes_at(const SqlRow& row, std::size_t col);

// The same reads of a statement's current row, for a reader that takes the rows straight from
// the statement rather than copying each value out first.
std::optional<std::int64_t> integer_at(const memory::Statement& row, int col);
std::optional<std::string> text_at(const memory::Statement& row, int col);
// The text where the statement holds it, valid until its next step, its UTF-8 not yet checked.
std::optional<std::string_view> raw_text_at(const memory::Statement& row, int col);

inline constexpr int PROTECTED_BUSY_MS = 5000;

// Runs `read` on a read-only connection to a protected database (see _read_protected). False
// when it could not run to its end: no permission or a database error, logged as
// _read_protected logs it, after which what `read` gathered is to be dropped.
bool _with_protected(const std::filesystem::path& path,
                     const std::function<void(memory::Database&)>& read,
                     int busy_ms = PROTECTED_BUSY_MS);

namespace detail {

// The rows of a database the system guards with Full Disk Access (Messages, the call history,
// Contacts, Safari). Without that permission, or on any database error, there are none; the
// error goes to the debug log only when the file exists, so a missing application is silent.
SqlRows _read_protected(const std::filesystem::path& path, std::string_view query,
                        const std::vector<SqlValue>& values = {},
                        int busy_ms = PROTECTED_BUSY_MS);

}  // namespace detail
}  // namespace mac
