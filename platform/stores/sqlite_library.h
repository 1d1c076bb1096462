#pragma once
// SQLite for the photo library's index, opened at the first use of the index rather than as the
// program starts: the helper's start spent on its 1,600 symbol lookups (base/shared_library.h)
// though few of its runs look at the photos. Its types and constants come from its header.
#include <sqlite3.h>

#include <string>

namespace platform {

struct SqliteLibrary {
  decltype(&::sqlite3_open_v2) open_v2;
  decltype(&::sqlite3_close_v2) close_v2;
  decltype(&::sqlite3_busy_timeout) busy_timeout;
  decltype(&::sqlite3_errmsg) errmsg;
  decltype(&::sqlite3_exec) exec;
  decltype(&::sqlite3_prepare_v2) prepare_v2;
  decltype(&::sqlite3_finalize) finalize;
  decltype(&::sqlite3_reset) reset;
  decltype(&::sqlite3_step) step;
  decltype(&::sqlite3_bind_null) bind_null;
  decltype(&::sqlite3_bind_int) bind_int;
  decltype(&::sqlite3_bind_int64) bind_int64;
  decltype(&::sqlite3_bind_double) bind_double;
  decltype(&::sqlite3_bind_text) bind_text;
  decltype(&::sqlite3_column_type) column_type;
  decltype(&::sqlite3_column_int) column_int;
  decltype(&::sqlite3_column_int64) column_int64;
  decltype(&::sqlite3_column_double) column_double;
  decltype(&::sqlite3_column_text) column_text;
};

// The library of that soname; throws std::runtime_error "cannot open SQLite: ..." when it
// cannot be opened or lacks an entry point.
SqliteLibrary open_sqlite(const std::string& soname);

// The installed library, opened by the first caller; throws as open_sqlite does.
const SqliteLibrary& sqlite();

}  // namespace platform
