#include "base/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <system_error>
#include <thread>

#include "testing/fixtures/temp_home.h"

namespace base::files {
namespace {

mode_t mode_bits(const fs::path& p) {
  struct stat st{};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// Every test works in a fresh temporary HOME.
class FilesTest : public ::testing::Test {
 protected:
  // Tests take rights away from what they make: the rights come back before the home goes.
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    for (const auto& entry : fs::recursive_directory_iterator(dir_, ec)) {
      fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }

  ::testing::TempHome home_;
  const fs::path dir_ = home_.path();
};

TEST_F(FilesTest, HomeAndExpandFollowHomeAtEachCall) {
  EXPECT_EQ(home(), dir_);
  EXPECT_EQ(expand("~"), dir_);
  EXPECT_EQ(expand("~/a/b.json"), dir_ / "a/b.json");
  EXPECT_EQ(expand("/etc/x"), fs::path("/etc/x"));
  EXPECT_EQ(expand("~other/x"), fs::path("~other/x"));
  ::setenv("HOME", "/somewhere/else", 1);
  EXPECT_EQ(expand("~/x"), fs::path("/somewhere/else/x"));
}

TEST_F(FilesTest, ReadMissingOrFolderIsNullopt) {
  EXPECT_EQ(read(dir_ / "missing"), std::nullopt);
  EXPECT_EQ(read(dir_), std::nullopt);
  EXPECT_FALSE(files::exists(dir_ / "missing"));
  EXPECT_EQ(size_or_zero(dir_ / "missing"), 0u);
}

TEST_F(FilesTest, ReadHeadGivesTheFirstBytesOnly) {
  const fs::path p = dir_ / "long.txt";
  write_atomic(p, std::string(200000, 'a') + "end");
  EXPECT_EQ(read_head(p, 5), "aaaaa");
  EXPECT_EQ(read_head(p, 0), "");
  EXPECT_EQ(read_head(p, 70000), std::string(70000, 'a'));  // more than one read's worth
  EXPECT_EQ(read_head(p, 1 << 20), read(p));
  EXPECT_EQ(read_head(dir_ / "missing", 5), std::nullopt);
  EXPECT_EQ(read_head(dir_, 5), std::nullopt);
}

TEST_F(FilesTest, WriteAtomicReplacesWholeWithModeAndLeavesNoTmp) {
  fs::path p = dir_ / "state.json";
  write_atomic(p, "first version, longer");
  write_atomic(p, std::string("second\0bin", 10), 0640);
  EXPECT_EQ(read(p), std::string("second\0bin", 10));
  EXPECT_EQ(mode_bits(p), 0640u);
  EXPECT_EQ(size_or_zero(p), 10u);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"state.json"});
}

TEST_F(FilesTest, WriteAtomicReplacesReadOnlyFileAndLeavesOthersTemporaries) {
  fs::path p = dir_ / "ro.txt";
  write_atomic(p, "old", 0400);
  // A leftover of a crash under the old fixed name is another file, never opened or removed.
  write_atomic(dir_ / "ro.txt.tmp", "stale leftover of a crash", 0600);
  write_atomic(p, "new");
  EXPECT_EQ(read(p), "new");
  EXPECT_EQ(mode_bits(p), 0600u);
  EXPECT_EQ(read(dir_ / "ro.txt.tmp"), "stale leftover of a crash");
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"ro.txt", "ro.txt.tmp"}));
}

// Two writers of one file (a cache refreshed by two threads): each has its own temporary, so
// every write succeeds and the file always holds one writer's whole content.
TEST_F(FilesTest, ConcurrentWritersNeverMixOrFail) {
  fs::path p = dir_ / "rates.json";
  const std::string a(100'000, 'a');
  const std::string b(70'000, 'b');
  std::atomic<int> failures{0};
  auto writer = [&](const std::string& content) {
    for (int i = 0; i < 200; ++i) {
      try {
        write_atomic(p, content);
      } catch (const std::system_error&) {
        ++failures;
      }
    }
  };
  std::thread first(writer, a);
  std::thread second(writer, b);
  for (int i = 0; i < 200; ++i) {
    auto seen = read(p);
    if (seen) {
      EXPECT_TRUE(*seen == a || *seen == b) << seen->size();
    }
  }
  first.join();
  second.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"rates.json"});
}

// A writer that died between its write and its rename left its temporary, data and all: the
// next write of that file removes it, and leaves every other file alone, a temporary another
// writer is filling among them.
TEST_F(FilesTest, TheNextWriteRemovesTheTemporariesACrashLeftOfItsOwnFileOnly) {
  const fs::path p = dir_ / "history.json";
  write_atomic(p, "old");
  const std::string crashed = ".history.json.k3x_9qzv0a.tmp";
  write_atomic(dir_ / crashed, std::string(1 << 20, 'x'));
  const std::set<std::string> others{
      ".rates.json.k3x_9qzv0a.tmp",        // another file's
      ".history.json.tmp",                 // names only alike
      ".history.json.short.tmp",           //
      ".history.json.K3X_9QZV0A.tmp",      //
      ".history.json.k3x_9qzv0a.tmp.bak",  //
      "history.json.k3x_9qzv0a.tmp",       //
  };
  for (const auto& name : others) write_atomic(dir_ / name, "not a leftover");
  AtomicWriter filling(p);
  filling.write("being written");
  const std::set<std::string> before = names_in(dir_);

  write_atomic(p, "new");

  std::set<std::string> expected = before;
  expected.erase(crashed);
  EXPECT_EQ(names_in(dir_), expected);
  for (const auto& name : others) EXPECT_EQ(read(dir_ / name), "not a leftover") << name;
  EXPECT_EQ(read(p), "new");
  filling.commit();
  EXPECT_EQ(read(p), "being written");
  expected = others;
  expected.insert("history.json");
  EXPECT_EQ(names_in(dir_), expected);
}

TEST_F(FilesTest, AtomicWriterWritesInPiecesAndDroppedLeavesFileAlone) {
  fs::path p = dir_ / "model.onnx";
  write_atomic(p, "previous");
  {
    AtomicWriter writer(p, 0640);
    writer.write("half of a ");
    EXPECT_EQ(read(p), "previous");
  }
  EXPECT_EQ(read(p), "previous");
  EXPECT_EQ(names_in(dir_), std::set<std::string>{"model.onnx"});
  AtomicWriter writer(p, 0640);
  writer.write("whole ");
  writer.write("model");
  writer.commit();
  EXPECT_EQ(read(p), "whole model");
  EXPECT_EQ(mode_bits(p), 0640u);
  EXPECT_THROW(writer.write("more"), std::system_error);
}

// Each case makes the write fail in a different step; the old content must survive and no
// temporary file may stay behind.
TEST_F(FilesTest, FailedWriteKeepsOldFile) {
  fs::path p = dir_ / "keep.txt";
  write_atomic(p, "precious");

  // The target is a folder: rename fails after the data was written.
  fs::create_directory(dir_ / "target");
  try {
    write_atomic(dir_ / "target", "x");
    FAIL() << "no exception";
  } catch (const std::system_error& e) {
    EXPECT_NE(std::string(e.what()).find((dir_ / "target").string()), std::string::npos);
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "target"));

  // The parent is a file.
  EXPECT_THROW(write_atomic(p / "child", "x"), std::system_error);
  EXPECT_EQ(read(p), "precious");
  EXPECT_EQ(names_in(dir_), (std::set<std::string>{"keep.txt", "target"}));
}

TEST_F(FilesTest, SetAsideNeverReplacesAndResolveLinksFollowsChains) {
  fs::path p = dir_ / "settings.json";
  write_atomic(p, "{broken");
  fs::path first = set_aside(p, "unreadable");
  write_atomic(p, "{broken again");
  fs::path second = set_aside(p, "unreadable");
  EXPECT_NE(first, second);
  EXPECT_EQ(read(first), "{broken");
  EXPECT_EQ(read(second), "{broken again");
  EXPECT_TRUE(first.filename().string().starts_with("settings.json.unreadable-"));
  EXPECT_FALSE(files::exists(p));
  EXPECT_THROW(set_aside(p, "unreadable"), std::system_error);

  make_dirs(dir_ / "dotfiles");
  fs::create_symlink("dotfiles/real.json", dir_ / "middle");
  fs::create_symlink(dir_ / "middle", dir_ / "link.json");
  EXPECT_EQ(resolve_links(dir_ / "link.json"), dir_ / "dotfiles/real.json");
  EXPECT_EQ(resolve_links(p), p);
  fs::create_symlink("loop", dir_ / "loop");
  EXPECT_THROW(resolve_links(dir_ / "loop"), std::system_error);
}

TEST_F(FilesTest, UnwritableFolderKeepsOldFile) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into any folder";
  fs::path sub = dir_ / "locked";
  make_dirs(sub);
  write_atomic(sub / "f", "precious");
  ::chmod(sub.c_str(), 0500);
  EXPECT_THROW(write_atomic(sub / "f", "lost"), std::system_error);
  EXPECT_EQ(read(sub / "f"), "precious");
  EXPECT_EQ(names_in(sub), std::set<std::string>{"f"});
}

TEST_F(FilesTest, AppendCreatesWithModeAndAppends) {
  fs::path p = dir_ / "log.txt";
  mode_t old_mask = ::umask(0077);
  append(p, "a\n", 0644);
  ::umask(old_mask);
  append(p, "b\n", 0600);  // an existing file keeps its mode
  EXPECT_EQ(read(p), "a\nb\n");
  EXPECT_EQ(mode_bits(p), 0644u);
  EXPECT_THROW(append(dir_ / "no/such/dir/f", "x"), std::system_error);
}

struct CapCase {
  const char* name;
  std::string before;
  std::size_t max_bytes;
  std::size_t keep_bytes;
  std::string after;  // after appending "new\n"
};

class AppendCapped : public FilesTest, public ::testing::WithParamInterface<CapCase> {};

TEST_P(AppendCapped, KeepsTailFromLineStart) {
  const CapCase& c = GetParam();
  fs::path p = dir_ / "capped.log";
  if (!c.before.empty()) write_atomic(p, c.before);
  append_capped(p, "new\n", c.max_bytes, c.keep_bytes);
  EXPECT_EQ(read(p), c.after);
  EXPECT_EQ(mode_bits(p), 0600u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, AppendCapped,
    ::testing::Values(
        CapCase{"NewFile", "", 10, 5, "new\n"},
        CapCase{"UnderCap", "aaa\nbbb\n", 8, 4, "aaa\nbbb\nnew\n"},
        CapCase{"OverCapCutsAtLine", "aaa\nbbb\nccc\n", 10, 6, "ccc\nnew\n"},
        CapCase{"KeepStartsExactlyOnLine", "aaa\nbbb\nccc\n", 10, 8, "bbb\nccc\nnew\n"},
        CapCase{"OneLongLineDropsAll", "xxxxxxxxxxxxxxxx", 10, 6, "new\n"},
        CapCase{"KeepMoreThanFile", "aaa\nbbb\n", 4, 100, "aaa\nbbb\nnew\n"}),
    [](const ::testing::TestParamInfo<CapCase>& info) { return std::string(info.param.name); });

TEST_F(FilesTest, PrivateDirsAreOwnerOnly) {
  mode_t old_mask = ::umask(0);
  make_private_dir(dir_ / "a/b/c");
  ::umask(old_mask);
  EXPECT_EQ(mode_bits(dir_ / "a/b/c"), 0700u);
  make_private_dir(dir_ / "a/b/c");  // exists already: fine
  ::chmod((dir_ / "a/b/c").c_str(), 0755);
  make_private_dir(dir_ / "a/b/c");
  EXPECT_EQ(mode_bits(dir_ / "a/b/c"), 0700u);

  write_atomic(dir_ / "file", "x");
  EXPECT_THROW(make_dirs(dir_ / "file/sub"), std::system_error);
  EXPECT_THROW(make_private_dir(dir_ / "file"), std::system_error);
}

TEST_F(FilesTest, ExclusiveFilesAndTempDirsAreNewAndPrivate) {
  std::set<fs::path> seen;
  for (int i = 0; i < 50; ++i) {
    fs::path f = create_exclusive(dir_, "shot-", ".png");
    EXPECT_TRUE(seen.insert(f).second) << f;
    EXPECT_EQ(f.parent_path(), dir_);
    std::string name = f.filename().string();
    EXPECT_EQ(name.rfind("shot-", 0), 0u);
    EXPECT_TRUE(name.ends_with(".png"));
    EXPECT_EQ(mode_bits(f), 0600u);
    EXPECT_EQ(size_or_zero(f), 0u);
  }
  fs::path d = create_private_temp_dir(dir_, "work-");
  EXPECT_TRUE(fs::is_directory(d));
  EXPECT_EQ(mode_bits(d), 0700u);
  EXPECT_EQ(d.filename().string().rfind("work-", 0), 0u);
  EXPECT_THROW(create_exclusive(dir_ / "missing", "x", ""), std::system_error);
}

TEST_F(FilesTest, FileLockExcludesOthersUntilReleased) {
  fs::path p = dir_ / "store.lock";
  {
    FileLock held(p);
    EXPECT_FALSE(FileLock::try_lock(p).has_value());
    std::optional<FileLock> moved;
    moved.emplace(std::move(held));
    EXPECT_FALSE(FileLock::try_lock(p).has_value());
  }
  auto again = FileLock::try_lock(p);
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(mode_bits(p), 0600u);
  EXPECT_THROW(FileLock(dir_ / "missing/x.lock"), std::system_error);
}

TEST_F(FilesTest, SharedLocksCoexist) {
  fs::path p = dir_ / "shared.lock";
  FileLock a(p, false);
  FileLock b(p, false);
  EXPECT_FALSE(FileLock::try_lock(p).has_value());
}

}  // namespace
}  // namespace base::files
