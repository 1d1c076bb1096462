// The photo index's SQLite, opened at its first use: a library that cannot be opened is told by
// name (the index's own tests read and write through the opened one).
#include "platform/stores/sqlite_library.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace platform {
namespace {

TEST(SqliteLibrary, AMissingLibraryIsToldByName) {
  try {
    open_sqlite("libsqlite3-missing.so.0");
    FAIL() << "opened a library that is not there";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("cannot open SQLite: ", 0), 0u) << what;
    EXPECT_NE(what.find("libsqlite3-missing.so.0"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace platform
