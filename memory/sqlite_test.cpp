#include "memory/sqlite.h"

#include <gtest/gtest.h>

#include <fstream>

#include "testing/fixtures/temp_home.h"

namespace memory {
namespace {

class ReusedStatements : public ::testing::Test {
 protected:
  ReusedStatements() { db_.exec("CREATE TABLE t (k TEXT UNIQUE)"); }
  // An empty file is an empty database; the connection creates none itself.
  static std::filesystem::path made(const std::filesystem::path& path) {
    std::ofstream{path};
    return path;
  }

  ::testing::TempHome home_;
  Database db_{made(home_ / "reused.db"), 0};
};

TEST_F(ReusedStatements, AreCompiledOnceAndLentWithoutTheLastUsesBindings) {
  Statement* first = nullptr;
  {
    ReusedStatement st = db_.reuse("SELECT ?1");
    st->bind(1, std::string_view("bound"));
    ASSERT_TRUE(st->step());
    EXPECT_EQ(st->text(0), "bound");
    first = &*st;
  }
  ReusedStatement again = db_.reuse("SELECT ?1");
  EXPECT_EQ(&*again, first);
  ASSERT_TRUE(again->step());
  EXPECT_TRUE(again->is_null(0));
}

TEST_F(ReusedStatements, ServeTheNextUseAfterAFailure) {
  const std::string insert = "INSERT INTO t (k) VALUES (?1)";
  db_.reuse(insert)->bind(1, std::string_view("a")).run();
  {
    ReusedStatement st = db_.reuse(insert);
    EXPECT_THROW(st->bind(1, std::string_view("a")).run(), DatabaseError);
  }
  db_.reuse(insert)->bind(1, std::string_view("b")).run();
  Statement rows = db_.prepare("SELECT group_concat(k) FROM (SELECT k FROM t ORDER BY k)");
  ASSERT_TRUE(rows.step());
  EXPECT_EQ(rows.text(0), "a,b");
}

}  // namespace
}  // namespace memory
