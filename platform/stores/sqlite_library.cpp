#include "platform/stores/sqlite_library.h"


#include "base/shared_library.h"

namespace platform {

SqliteLibrary open_sqlite(const std::string& soname) {
  const base::SharedLibrary library(soname, "SQLite");
  SqliteLibrary s{};
  library.look_up("sqlite3_open_v2", s.open_v2);
  library.look_up("sqlite3_close_v2", s.close_v2);
  library.look_up("sqlite3_busy_timeout", s.busy_timeout);
  library.look_up("sqlite3_errmsg", s.errmsg);
  library.look_up("sqlite3_exec", s.exec);
  library.look_up("sqlite3_prepare_v2", s.prepare_v2);
  library.look_up("sqlite3_finalize", s.finalize);
  library.look_up("sqlite3_reset", s.reset);
  library.look_up("sqlite3_step", s.step);
  library.look_up("sqlite3_bind_null", s.bind_null);
  library.look_up("sqlite3_bind_int", s.bind_int);
  library.look_up("sqlite3_bind_int64", s.bind_int64);
  library.look_up("sqlite3_bind_double", s.bind_double);
  library.look_up("sqlite3_bind_text", s.bind_text);
  library.look_up("sqlite3_column_type", s.column_type);
  library.look_up("sqlite3_column_int", s.column_int);
  library.look_up("sqlite3_column_int64", s.column_int64);
  library.look_up("sqlite3_column_double", s.column_double);
  library.look_up("sqlite3_column_text", s.column_text);
  return s;  // the library stays open for the rest of the process
}

const SqliteLibrary& sqlite() {
  // The soname the development package's link would have named; a failed open throws out of
  // the initialiser, so the next use tries again.
  static const SqliteLibrary* library = new SqliteLibrary(open_sqlite("libsqlite3.so.0"));
  return *library;
}

}  // namespace platform
