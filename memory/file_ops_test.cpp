// Reviewed file operations on real files in a temporary home: the path policy, free names,
// fingerprints, planning, journaled batches and their undo, listings and document reading.
#include "memory/file_ops.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <thread>

#include "base/files.h"
#include "base/text.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/temp_home.h"
#include "testing/pdf_files.h"

namespace memory::file_ops {
namespace {

using base::Json;

constexpr const char* NOT_ABSOLUTE = "Use an absolute local file path.";
constexpr const char* OUTSIDE =
    "Choose a file or subfolder in your home, a mounted volume, Shared, or a temporary folder.";
constexpr const char* PRIVATE =
    "That path is private application/configuration storage. Choose a document or download "
    "instead.";
constexpr const char* LINKED = "Symbolic-link paths are not supported by file batches.";
constexpr const char* NOT_FILE_OR_FOLDER =
    "The selected source does not exist or is not a regular file/folder.";
constexpr const char* SOURCE_CHANGED =
    "The source changed after the preview; inspect it before trying again.";
constexpr const char* APPEARED =
    "The destination appeared after the preview; no file was overwritten.";
constexpr const char* RESULT_CHANGED =
    "A result changed after the operation. Undo stopped to preserve those changes.";
constexpr const char* COPY_UNVERIFIED =
    "Copy verification failed or the source changed; the destination was not published.";

// The error text of what `run` throws, or "ok" when it throws nothing.
template <class F>
std::string outcome(F run) {
  try {
    run();
    return "ok";
  } catch (const FileError& e) {
    return e.what();
  }
}

// Every test has a folder of its own (`top_`) holding the home `~` (top/ann), a folder outside
// every root (top/outside) and the temporary folder, which lies on a second file system when
// the machine has one (/dev/shm).
class FileBatches : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = top_.path() / "ann";
    outside_ = top_.path() / "outside";
    fs::create_directories(home_ / "docs");
    fs::create_directories(outside_);
    setenv("HOME", home_.c_str(), 1);
    if (const char* tmp = getenv("TMPDIR")) saved_tmpdir_ = tmp;
    std::error_code ec;
    const fs::path shm = "/dev/shm";
    tmp_ = base::files::create_private_temp_dir(fs::is_directory(shm, ec) ? shm : top_.path(),
                                                "orvessa-files-");
    tmp_ = fs::canonical(tmp_);
    setenv("TMPDIR", tmp_.c_str(), 1);
  }
  void TearDown() override {
    set_after_check({});
    if (saved_tmpdir_) setenv("TMPDIR", saved_tmpdir_->c_str(), 1);
    else unsetenv("TMPDIR");
    fs::remove_all(tmp_);
  }

  fs::path write(const fs::path& p, const std::string& content) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << content;
    return p;
  }
  std::string content(const fs::path& p) { return base::files::read(p).value_or("<missing>"); }
  static Json op(const std::string& kind, const fs::path& src, const fs::path& dst) {
    Json o = {{"op", kind}};
    if (!src.empty()) o["src"] = src.string();
    if (!dst.empty()) o["dst"] = dst.string();
    return o;
  }
  std::vector<fs::path> journals() const {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(JOURNALS(), ec)) out.push_back(entry.path());
    return out;
  }
  Json journal(const Receipt& receipt) const {
    return base::parse_json(
        base::files::read(JOURNALS() / (receipt["undo"]["id"].get<std::string>() + ".json"))
            .value());
  }
  static std::vector<std::string> states(const Receipt& receipt) {
    std::vector<std::string> out;
    for (const Json& o : receipt["operations"]) out.push_back(o["state"].get<std::string>());
    return out;
  }
  bool stage_left(const fs::path& folder) const {
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with(".orvessa-copy-")) return true;
    }
    return false;
  }

  ::testing::TempHome top_;
  fs::path home_, outside_, tmp_;
  std::optional<std::string> saved_tmpdir_;
  Files files_;
};

// ---- The path policy ----

TEST_F(FileBatches, PathPolicy) {
  write(home_ / "docs" / "a.txt", "a");
  write(outside_ / "secret.txt", "s");
  write(top_.path() / "ann-x" / "f.txt", "beside");
  fs::create_directory_symlink(outside_, home_ / "out-link");
  fs::create_directory_symlink(home_ / "docs", home_ / "in-link");
  fs::create_symlink(home_ / "docs" / "nothing-here.txt", home_ / "dangling");
  const std::string downloads =
      "~/Library/Application Support/Quillane/Browser/Work/Orvessa Downloads";

  struct Case {
    const char* name;
    std::string value;
    std::string expected;  // the canonical path, or the refusal
    bool allow_root = false;
  };
  const Case CASES[] = {
      {"relative", "docs/a.txt", NOT_ABSOLUTE},
      {"empty", "", NOT_ABSOLUTE},
      {"embedded NUL", std::string("/tmp/a\0/x", 9), NOT_ABSOLUTE},
      {"a file in home", "~/docs/a.txt", (home_ / "docs/a.txt").string()},
      {"dots folded", "~/docs/../docs/./a.txt", (home_ / "docs/a.txt").string()},
      {"a missing file in home", "~/docs/new.txt", (home_ / "docs/new.txt").string()},
      {"the home root", "~", OUTSIDE},
      {"the home root, allowed", "~", home_.string(), true},
      {"the temporary folder", tmp_.string() + "/x.txt", (tmp_ / "x.txt").string()},
      {"dot folder in home", "~/.ssh/x", PRIVATE},
      {"dot file deep in home", "~/docs/.env", PRIVATE},
      {"Library", "~/Library/x", PRIVATE},
      {"browser downloads", downloads + "/report.pdf", home_.string() + downloads.substr(1) + "/report.pdf"},
      {"hidden in browser downloads", downloads + "/.part", PRIVATE},
      {"Library beside the downloads", "~/Library/Application Support/Quillane/Browser/Work/x",
       PRIVATE},
      {"a name that starts like home", (top_.path() / "ann-x" / "f.txt").string(), OUTSIDE},
      {"outside every root", (outside_ / "secret.txt").string(), OUTSIDE},
      {".. out of a missing tail", "~/missing/../../outside/secret.txt", OUTSIDE},
      {".. back into home from a missing tail", "~/missing/../docs/a.txt",
       (home_ / "docs/a.txt").string()},
      {"a link in home to a folder outside", "~/out-link/secret.txt", OUTSIDE},
      {"a linked parent", "~/in-link/a.txt", LINKED},
      {"a link behind a missing tail", "~/missing/../in-link/a.txt", LINKED},
      {"a dangling link", "~/dangling", LINKED},
  };
  for (const Case& c : CASES) {
    std::string got;
    try {
      got = path(c.value, std::nullopt, c.allow_root).string();
    } catch (const FileError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }

  // Roots of the caller's own replace the defaults and their privacy rule.
  const std::vector<fs::path> roots = {home_};
  EXPECT_EQ(path("~/.ssh/x", roots), home_ / ".ssh/x");
  EXPECT_EQ(outcome([&] { path(tmp_.string() + "/x.txt", roots); }), OUTSIDE);
  EXPECT_EQ(outcome([&] { path("~/in-link/a.txt", roots); }), LINKED);
}

TEST_F(FileBatches, ALinkSwappedInAfterTheCheckIsNeverRead) {
  const fs::path document = write(home_ / "docs" / "notes.txt", "my notes");
  write(outside_ / "secret.txt", "the secret");
  set_after_check([&](const fs::path& checked) {
    fs::remove(checked);
    fs::create_symlink(outside_ / "secret.txt", checked);
  });
  EXPECT_EQ(outcome([&] { files_.read(document.string()); }), LINKED);
}

// ---- Free names, fingerprints, renames and copies ----

TEST_F(FileBatches, AvailableNames) {
  const fs::path d = home_ / "docs";
  write(d / "Report.pdf", "");
  write(d / "a.tar.gz", "");
  write(d / ".bashrc", "");
  write(d / "x.txt", "");
  write(d / "x (2).txt", "");
  fs::create_directory(d / "Notes");
  fs::create_symlink(d / "nowhere", d / "dangling.txt");

  EXPECT_EQ(available(d / "free.txt"), d / "free.txt");
  EXPECT_EQ(available(d / "Report.pdf"), d / "Report (2).pdf");
  EXPECT_EQ(available(d / "a.tar.gz"), d / "a.tar (2).gz");
  EXPECT_EQ(available(d / "Notes"), d / "Notes (2)");
  EXPECT_EQ(available(d / ".bashrc"), d / ".bashrc (2)");
  EXPECT_EQ(available(d / "x.txt"), d / "x (3).txt");
  EXPECT_EQ(available(d / "dangling.txt"), d / "dangling (2).txt");
  const std::set<std::string> reserved = {(d / "free.txt").string(), (d / "free (2).txt").string()};
  EXPECT_EQ(available(d / "free.txt", reserved), d / "free (3).txt");
}

TEST_F(FileBatches, FingerprintsOfFilesAndFolders) {
  const fs::path f = write(home_ / "docs" / "a.txt", "hello");
  EXPECT_EQ(fingerprint(f),
            (Json{{"kind", "file"},
                  {"bytes", 5},
                  {"sha256", "2cf24dba5fb0a30e26e83b2ac5b9e29e1b161e5c1fa7425e73043362938b9824"}}));

  // The listing hashed for a folder: sorted pairs, names as \u escapes of UTF-16 units, a byte
  // that is no UTF-8 as its lone surrogate.
  const fs::path folder = home_ / "folder";
  write(folder / "a.txt", "hello");
  write(folder / "sub" / "שלום.txt", "");
  write(folder / "sub" / "deeper" / "q\"uote\\.txt", "\n");
  write(folder / "Émoji😀", "x");
  write(folder / "raw\xff", "r");
  const Fingerprint listing = fingerprint(folder);
  EXPECT_EQ(listing, (Json{{"kind", "directory"},
                           {"sha256",
                            "8a2d4d13ef8a8d751c30a0507d095c6b51f8374584fc0edf8ebecc238ffa8d7b"}}));
  fs::create_directory(home_ / "empty");
  EXPECT_EQ(fingerprint(home_ / "empty")["sha256"],
            "4f53cda18c2baa0c0354bb5f9a3ecbe5ed12ab4d8e11ba873c2f11161202b945");

  // Times and permissions do not count; content and names do.
  fs::permissions(folder / "a.txt", fs::perms::owner_read);
  fs::last_write_time(folder / "a.txt", fs::file_time_type::clock::now() - std::chrono::hours(5));
  EXPECT_EQ(fingerprint(folder), listing);
  fs::rename(folder / "a.txt", folder / "b.txt");
  EXPECT_NE(fingerprint(folder), listing);

  fs::create_symlink(f, folder / "sub" / "link");
  fs::create_symlink(f, home_ / "link");
  ASSERT_EQ(::mkfifo((home_ / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(outcome([&] { fingerprint(folder); }),
            "A folder contains symbolic links; no batch was started.");
  EXPECT_EQ(outcome([&] { fingerprint(home_ / "link"); }), "Symbolic links are not supported.");
  EXPECT_EQ(outcome([&] { fingerprint(home_ / "missing"); }), NOT_FILE_OR_FOLDER);
  EXPECT_EQ(outcome([&] { fingerprint(home_ / "pipe"); }), NOT_FILE_OR_FOLDER);
}

TEST_F(FileBatches, AnExclusiveRenameNeverReplaces) {
  const fs::path a = write(home_ / "a.txt", "a"), b = write(home_ / "b.txt", "b");
  try {
    rename_exclusive(a, b);
    FAIL() << "renamed over a file";
  } catch (const fs::filesystem_error& e) {
    EXPECT_EQ(e.code(), std::errc::file_exists);
    EXPECT_EQ(e.path1(), b);
  }
  EXPECT_EQ(content(a), "a");
  EXPECT_EQ(content(b), "b");
  rename_exclusive(a, home_ / "c.txt");
  EXPECT_EQ(content(home_ / "c.txt"), "a");
}

TEST_F(FileBatches, VerifiedCopiesKeepContentModesAndNeverLeaveAStage) {
  const fs::path folder = home_ / "project";
  write(folder / "run.sh", "#!/bin/sh\n");
  fs::permissions(folder / "run.sh", fs::perms(0755));
  write(folder / "src" / "main.c", "int main;");
  const Fingerprint before = fingerprint(folder);

  EXPECT_EQ(copy_verified(folder, home_ / "docs" / "project"), before);
  EXPECT_EQ(fingerprint(home_ / "docs" / "project"), before);
  EXPECT_EQ(base::files::mode_of(home_ / "docs" / "project" / "run.sh"), 0755);
  EXPECT_FALSE(stage_left(home_ / "docs"));

  EXPECT_EQ(outcome([&] { copy_verified(folder, home_ / "missing" / "project"); }),
            "The destination folder does not exist. Create it first.");
  EXPECT_EQ(outcome([&] { copy_verified(folder, home_ / "p2", std::nullopt, [] { return true; }); }),
            "Cancelled before publishing the copy.");
  Fingerprint wrong = before;
  wrong["sha256"] = std::string(64, '0');
  EXPECT_EQ(outcome([&] { copy_verified(folder, home_ / "p3", wrong); }), COPY_UNVERIFIED);
  write(home_ / "docs" / "taken", "the user's file");
  EXPECT_THROW(copy_verified(folder, home_ / "docs" / "taken"), fs::filesystem_error);
  EXPECT_EQ(content(home_ / "docs" / "taken"), "the user's file");
  EXPECT_FALSE(fs::exists(home_ / "p2"));
  EXPECT_FALSE(fs::exists(home_ / "p3"));
  EXPECT_FALSE(stage_left(home_));
  EXPECT_FALSE(stage_left(home_ / "docs"));
}

// ---- Planning ----

TEST_F(FileBatches, PlanRefusals) {
  write(home_ / "docs" / "a.txt", "a");
  write(home_ / "file", "f");
  Json many = Json::array();
  for (int i = 0; i < 101; ++i) many.push_back(op("mkdir", {}, home_ / ("d" + std::to_string(i))));
  struct Case {
    const char* name;
    Json operations;
    std::string expected;
  };
  const Case CASES[] = {
      {"no operations", Json::array(), "Give between 1 and 100 file operations."},
      {"101 operations", many, "Give between 1 and 100 file operations."},
      {"text that is not JSON", "[{op: mkdir", "operations must be a JSON array."},
      {"JSON text that is no array", R"({"op": "mkdir"})", "Give between 1 and 100 file operations."},
      {"an unknown kind", Json::array({op("delete", home_ / "docs/a.txt", {})}),
       "Each operation needs op: mkdir, move, rename, copy or trash."},
      {"no object", Json::array({"mkdir"}),
       "Each operation needs op: mkdir, move, rename, copy or trash."},
      {"a missing source", Json::array({op("move", home_ / "nope.txt", home_ / "b.txt")}),
       NOT_FILE_OR_FOLDER},
      {"no source at all", Json::array({op("copy", {}, home_ / "b.txt")}), NOT_ABSOLUTE},
      {"overlapping sources",
       Json::array({op("move", home_ / "docs", home_ / "d2"),
                    op("copy", home_ / "docs/a.txt", home_ / "b.txt")}),
       "Overlapping sources need separate batches so undo remains unambiguous."},
      {"a folder into itself", Json::array({op("move", home_ / "docs", home_ / "docs/inner")}),
       "A destination cannot be the source or inside the source folder."},
      {"a folder onto itself", Json::array({op("rename", home_ / "docs", home_ / "docs")}),
       "A destination cannot be the source or inside the source folder."},
      {"mkdir where a file stands", Json::array({op("mkdir", {}, home_ / "file")}),
       "A file already occupies the requested folder path."},
      {"mkdir without its parent", Json::array({op("mkdir", {}, home_ / "a/b/c")}),
       "Create parent folders earlier in the batch, one level at a time."},
      {"a copy into a missing folder",
       Json::array({op("copy", home_ / "docs/a.txt", home_ / "new/a.txt")}),
       "Create parent folders earlier in the batch, one level at a time."},
      {"a private destination", Json::array({op("copy", home_ / "docs/a.txt", home_ / ".cfg")}),
       PRIVATE},
  };
  for (const Case& c : CASES) {
    EXPECT_EQ(outcome([&] { files_.plan(c.operations); }), c.expected) << c.name;
  }
  EXPECT_TRUE(journals().empty());
}

TEST_F(FileBatches, PlansFreeTheirDestinationsAndDropFoldersThatExist) {
  const fs::path a = write(home_ / "docs" / "a.txt", "a");
  const fs::path b = write(home_ / "docs" / "b.txt", "b");
  const fs::path c = write(home_ / "docs" / "c.txt", "c");
  write(home_ / "x (2).txt", "taken");
  write(home_ / ".Trash" / "c.txt", "trashed before");
  const Json planned = files_.plan(Json::array({
      op("mkdir", {}, home_ / "docs"),            // there already: dropped
      op("mkdir", {}, home_ / "new"),
      op("mkdir", {}, home_ / "new"),             // planned already: dropped
      op("mkdir", {}, home_ / "new" / "inner"),   // its parent comes earlier in the batch
      op("rename", a, home_ / "x.txt"),
      op("copy", b, home_ / "x.txt"),             // x.txt is reserved, x (2).txt taken
      op("trash", c, {}),
  }));
  ASSERT_EQ(planned.size(), 5u);
  EXPECT_EQ(planned[0], (Json{{"op", "mkdir"}, {"src", nullptr}, {"dst", (home_ / "new").string()},
                              {"before", nullptr}}));
  EXPECT_EQ(planned[1]["dst"], (home_ / "new" / "inner").string());
  EXPECT_EQ(planned[2], (Json{{"op", "move"}, {"src", a.string()}, {"dst", (home_ / "x.txt").string()},
                              {"before", fingerprint(a)}}));
  EXPECT_EQ(planned[3]["dst"], (home_ / "x (3).txt").string());
  EXPECT_EQ(planned[4]["dst"], (home_ / ".Trash" / "c (2).txt").string());
  EXPECT_FALSE(fs::exists(home_ / "new")) << "planning changes nothing";
  EXPECT_TRUE(journals().empty()) << "planning writes no journal";

  // The text form of the same batch plans the same.
  EXPECT_EQ(files_.plan(base::dump(Json::array({op("rename", a, home_ / "x.txt")}))),
            Json::array({planned[2]}));
}

// ---- Batches and their undo ----

TEST_F(FileBatches, AFolderMadeAndAFileMovedIntoIt) {
  const fs::path a = write(home_ / "docs" / "a.txt", "keep me");
  const Receipt receipt = files_.execute(files_.plan(Json::array({
      op("mkdir", {}, home_ / "archive"),
      op("move", a, home_ / "archive" / "a.txt"),
  })));
  EXPECT_EQ(receipt["status"], "verified");
  EXPECT_EQ(receipt["reason"], nullptr);
  EXPECT_EQ(receipt["verification"],
            (Json{{"scope", "destination content and source identity for each completed operation"}}));
  EXPECT_EQ(states(receipt), (std::vector<std::string>{"done", "done"}));
  EXPECT_EQ(receipt["operations"][1]["after"], receipt["operations"][1]["before"]);
  EXPECT_EQ(receipt["undo"]["kind"], "file_batch");
  EXPECT_EQ(content(home_ / "archive" / "a.txt"), "keep me");
  EXPECT_FALSE(fs::exists(a));

  const Json written = journal(receipt);
  EXPECT_EQ(written["id"], receipt["undo"]["id"]);
  EXPECT_EQ(written["complete"], true);
  EXPECT_EQ(written["operations"], receipt["operations"]);
  EXPECT_EQ(base::files::mode_of(JOURNALS()), 0700);
  EXPECT_EQ(base::files::mode_of(journals().at(0)), 0600);

  const std::string id = receipt["undo"]["id"].get<std::string>();
  const Receipt undone = files_.undo(id);
  EXPECT_EQ(undone, (Json{{"status", "verified"},
                          {"restored", Json::array({(home_ / "archive" / "a.txt").string(),
                                                    (home_ / "archive").string()})},
                          {"reason", nullptr}}));
  EXPECT_EQ(content(a), "keep me");
  EXPECT_FALSE(fs::exists(home_ / "archive"));
  EXPECT_EQ(files_.undo(id), (Json{{"status", "verified"}, {"restored", Json::array()}, {"reason", nullptr}}))
      << "asked again, nothing is left to take back";
}

TEST_F(FileBatches, ChangesBetweenPreviewAndExecutionStopTheBatch) {
  const fs::path a = write(home_ / "a.txt", "a"), b = write(home_ / "b.txt", "b");

  const Json edited = files_.plan(Json::array({op("move", a, home_ / "docs" / "a.txt")}));
  write(a, "edited meanwhile");
  const Receipt stopped = files_.execute(edited);
  EXPECT_EQ(stopped["status"], "failed");
  EXPECT_EQ(stopped["reason"], SOURCE_CHANGED);
  EXPECT_EQ(stopped["operations"], Json::array());
  EXPECT_EQ(stopped["undo"], nullptr);
  EXPECT_EQ(content(a), "edited meanwhile");

  const Json planned = files_.plan(Json::array({
      op("copy", a, home_ / "docs" / "a.txt"),
      op("copy", b, home_ / "docs" / "b.txt"),
  }));
  write(home_ / "docs" / "b.txt", "the user's own b");
  const Receipt partial = files_.execute(planned);
  EXPECT_EQ(partial["status"], "partial");
  EXPECT_EQ(partial["reason"], APPEARED);
  EXPECT_EQ(states(partial), std::vector<std::string>{"done"}) << "the refused one is not journaled";
  EXPECT_EQ(content(home_ / "docs" / "b.txt"), "the user's own b");
  EXPECT_EQ(journal(partial)["complete"], false);

  // A link put at a checked destination counts as something there.
  const Json linked = files_.plan(Json::array({op("copy", b, home_ / "docs" / "c.txt")}));
  fs::create_symlink(home_ / "docs" / "nowhere", home_ / "docs" / "c.txt");
  EXPECT_EQ(files_.execute(linked)["reason"], LINKED);
}

TEST_F(FileBatches, AnEditedCopyStopsUndoUntilItsContentIsBack) {
  const fs::path a = write(home_ / "a.txt", "original"), c = write(home_ / "c.txt", "moved");
  const Receipt receipt = files_.execute(files_.plan(Json::array({
      op("copy", a, home_ / "docs" / "a.txt"),
      op("move", c, home_ / "docs" / "c.txt"),
  })));
  ASSERT_EQ(receipt["status"], "verified");
  const std::string id = receipt["undo"]["id"].get<std::string>();

  write(home_ / "docs" / "a.txt", "the user's edit");
  const Receipt first = files_.undo(id);
  EXPECT_EQ(first["status"], "partial");
  EXPECT_EQ(first["reason"], RESULT_CHANGED);
  EXPECT_EQ(first["restored"], Json::array({(home_ / "docs" / "c.txt").string()}))
      << "the later move was taken back first";
  EXPECT_EQ(content(c), "moved");
  EXPECT_EQ(content(home_ / "docs" / "a.txt"), "the user's edit");

  const Receipt blocked = files_.undo(id);
  EXPECT_EQ(blocked["status"], "blocked");
  EXPECT_EQ(blocked["restored"], Json::array());

  write(home_ / "docs" / "a.txt", "original");
  const Receipt resumed = files_.undo(id);
  EXPECT_EQ(resumed["status"], "verified");
  EXPECT_EQ(resumed["restored"], Json::array({(home_ / "docs" / "a.txt").string()}));
  EXPECT_FALSE(fs::exists(home_ / "docs" / "a.txt"));
  EXPECT_EQ(content(home_ / ".Trash" / "a.txt"), "original") << "an undone copy goes to the Trash";
  EXPECT_EQ(content(a), "original");
}

TEST_F(FileBatches, UndoNeverPutsAnItemBackOverANewOne) {
  const fs::path a = write(home_ / "a.txt", "a");
  const Receipt receipt = files_.execute(files_.plan(Json::array({op("move", a, home_ / "docs" / "a.txt")})));
  write(a, "a new file at the old place");
  const Receipt undone = files_.undo(receipt["undo"]["id"].get<std::string>());
  EXPECT_EQ(undone["status"], "blocked");
  EXPECT_EQ(undone["reason"], "[Errno 17] File exists: '" + a.string() + "'");
  EXPECT_EQ(content(a), "a new file at the old place");
  EXPECT_EQ(content(home_ / "docs" / "a.txt"), "a");
}

TEST_F(FileBatches, TrashAndItsUndo) {
  const fs::path a = write(home_ / "docs" / "a.txt", "to the trash");
  write(home_ / ".Trash" / "a.txt", "trashed before");
  const Json planned = files_.plan(Json::array({op("trash", a, {})}));
  EXPECT_EQ(planned[0]["dst"], (home_ / ".Trash" / "a (2).txt").string());
  const Receipt receipt = files_.execute(planned);
  ASSERT_EQ(receipt["status"], "verified") << receipt["reason"];
  // Where the system's Trash put it, which need not be the planned name.
  const fs::path went = receipt["operations"][0]["dst"].get<std::string>();
  EXPECT_EQ(went.parent_path(), home_ / ".Trash");
  EXPECT_EQ(content(went), "to the trash");
  EXPECT_EQ(content(home_ / ".Trash" / "a.txt"), "trashed before");
  EXPECT_EQ(files_.undo(receipt["undo"]["id"].get<std::string>())["status"], "verified");
  EXPECT_EQ(content(a), "to the trash");
  EXPECT_FALSE(fs::exists(went));

  // A trash folder of the caller's own takes items by no-replace rename.
  FilesOptions options;
  options.trash = home_ / "bin";
  Files own(options);
  fs::create_directory(home_ / "bin");
  write(home_ / "bin" / "a.txt", "there");
  const Receipt binned = own.execute(own.plan(Json::array({op("trash", a, {})})));
  EXPECT_EQ(binned["operations"][0]["dst"], (home_ / "bin" / "a (2).txt").string());
  EXPECT_EQ(content(home_ / "bin" / "a (2).txt"), "to the trash");
}

TEST_F(FileBatches, AMoveToAnotherVolumeIsPartialAndBlocksUndo) {
  struct stat home_fs{}, tmp_fs{};
  ASSERT_EQ(::stat(home_.c_str(), &home_fs), 0);
  ASSERT_EQ(::stat(tmp_.c_str(), &tmp_fs), 0);
  if (home_fs.st_dev == tmp_fs.st_dev) GTEST_SKIP() << "no second file system (/dev/shm) here";

  const fs::path a = write(home_ / "a.txt", "stays"), b = write(home_ / "b.txt", "copied");
  const Receipt receipt = files_.execute(files_.plan(Json::array({
      op("copy", b, tmp_ / "b.txt"),  // a copy across volumes is fine
      op("move", a, tmp_ / "a.txt"),
  })));
  EXPECT_EQ(receipt["status"], "partial");
  EXPECT_EQ(receipt["reason"],
            "Cross-volume moves are unsupported; use copy, verify, then Trash in a separate batch.");
  EXPECT_EQ(states(receipt), (std::vector<std::string>{"done", "unverified"}));
  EXPECT_EQ(content(a), "stays");
  EXPECT_EQ(content(tmp_ / "b.txt"), "copied");

  const Receipt undone = files_.undo(receipt["undo"]["id"].get<std::string>());
  EXPECT_EQ(undone["status"], "blocked");
  EXPECT_EQ(undone["reason"], "An interrupted or unverified operation needs inspection before undo: " +
                                  (tmp_ / "a.txt").string());
  EXPECT_EQ(content(tmp_ / "b.txt"), "copied") << "nothing before the stop was touched";
}

TEST_F(FileBatches, CancellingAndLinksSwappedInDuringABatch) {
  const fs::path a = write(home_ / "a.txt", "a");
  const Receipt cancelled =
      files_.execute(files_.plan(Json::array({op("copy", a, home_ / "docs/a.txt")})), [] { return true; });
  EXPECT_EQ(cancelled["status"], "failed");
  EXPECT_EQ(cancelled["reason"], "Cancelled before the next file operation.");
  EXPECT_FALSE(fs::exists(home_ / "docs/a.txt"));

  // After the last check and before the copy reads, the source becomes a link to a secret: the
  // copy refuses it and nothing of the secret is published.
  write(outside_ / "secret.txt", "the secret");
  int polls = 0;
  const Receipt swapped = files_.execute(
      files_.plan(Json::array({op("copy", a, home_ / "docs/a.txt")})), [&] {
        if (++polls == 2) {
          fs::remove(a);
          fs::create_symlink(outside_ / "secret.txt", a);
        }
        return false;
      });
  EXPECT_EQ(swapped["status"], "partial");
  EXPECT_EQ(swapped["reason"], COPY_UNVERIFIED);
  EXPECT_EQ(states(swapped), std::vector<std::string>{"unverified"});
  EXPECT_FALSE(fs::exists(home_ / "docs/a.txt"));
  EXPECT_FALSE(stage_left(home_ / "docs"));

  // A link that appears inside a copied folder after planning pulls in nothing it points to.
  write(home_ / "project" / "main.c", "int main;");
  polls = 0;
  const Receipt inner = files_.execute(
      files_.plan(Json::array({op("copy", home_ / "project", home_ / "docs/project")})), [&] {
        if (++polls == 2) fs::create_directory_symlink(outside_, home_ / "project" / "z");
        return false;
      });
  EXPECT_EQ(inner["reason"], COPY_UNVERIFIED);
  EXPECT_FALSE(fs::exists(home_ / "docs/project"));
  EXPECT_FALSE(stage_left(home_ / "docs"));
}

TEST_F(FileBatches, AJournalThatCannotBeWrittenStopsBeforeActing) {
  const fs::path a = write(home_ / "a.txt", "a");
  std::optional<::testing::FailingWrites> failing;
  int polls = 0;
  const Receipt receipt =
      files_.execute(files_.plan(Json::array({op("move", a, home_ / "docs/a.txt")})), [&] {
        if (++polls == 2) failing.emplace();
        return false;
      });
  failing.reset();
  EXPECT_EQ(receipt["status"], "failed");
  EXPECT_EQ(receipt["operations"], Json::array()) << "never started, so not journaled";
  const std::string reason = receipt["reason"].get<std::string>();
  EXPECT_TRUE(reason.starts_with("[Errno 27]")) << reason;
  EXPECT_TRUE(reason.ends_with(
      "; Undo journal could not be finalized; inspect the listed paths before retrying."))
      << reason;
  EXPECT_EQ(content(a), "a") << "nothing was moved";
  ASSERT_EQ(journals().size(), 1u);
  EXPECT_EQ(base::parse_json(content(journals()[0]))["operations"], Json::array());
}

TEST_F(FileBatches, TwoBatchesAimingAtOneNameNeverOverwrite) {
  const fs::path a = write(home_ / "a.txt", "from a"), b = write(home_ / "b.txt", "from b");
  const Json first = files_.plan(Json::array({op("copy", a, home_ / "docs/x.txt")}));
  const Json second = files_.plan(Json::array({op("copy", b, home_ / "docs/x.txt")}));
  Receipt one, two;
  std::thread t([&] { one = files_.execute(first); });
  two = files_.execute(second);
  t.join();
  std::multiset<std::string> statuses = {one["status"].get<std::string>(),
                                         two["status"].get<std::string>()};
  EXPECT_EQ(statuses, (std::multiset<std::string>{"failed", "verified"}));
  const Receipt& refused = one["status"] == "failed" ? one : two;
  EXPECT_EQ(refused["reason"], APPEARED);
  EXPECT_EQ(content(home_ / "docs/x.txt"), one["status"] == "verified" ? "from a" : "from b");
}

TEST_F(FileBatches, UndoIdsAreCheckedFirst) {
  for (const char* token : {"0123456789abcdef0123456789abcde", "0123456789ABCDEF0123456789abcdef",
                            "0123456789abcdef0123456789abcdeg", ""}) {
    EXPECT_EQ(outcome([&] { files_.undo(token); }), "Invalid file-operation undo id.") << token;
  }
  try {
    files_.undo("0123456789abcdef0123456789abcdef");
    FAIL() << "undid a batch that has no journal";
  } catch (const std::system_error& e) {
    EXPECT_EQ(e.code(), std::errc::no_such_file_or_directory);
  }
}

// ---- Listing ----

TEST_F(FileBatches, ListingsPageSortedEntriesAndLeaveOutHiddenLinkedAndPrivateOnes) {
  const fs::path d = home_ / "many";
  for (int i = 0; i < 203; ++i) write(d / ("file" + std::to_string(1000 + i) + ".txt"), "x");
  write(d / ".hidden", "");
  fs::create_symlink(d / "file1000.txt", d / "a-link");
  write(d / "Apple.txt", "apple");
  write(d / "banana.txt", "");
  fs::create_directory(d / "Zoo");

  const Json first = files_.listed(d.string(), -5);
  EXPECT_EQ(first["path"], d.string());
  ASSERT_EQ(first["entries"].size(), 100u);
  EXPECT_EQ(first["entries"][0],
            (Json{{"name", "Apple.txt"}, {"path", (d / "Apple.txt").string()}, {"kind", "file"}, {"bytes", 5}}));
  EXPECT_EQ(first["entries"][1]["name"], "banana.txt");
  EXPECT_EQ(first["next_offset"], 100);
  const Json last = files_.listed(d.string(), "200");
  ASSERT_EQ(last["entries"].size(), 6u);
  EXPECT_EQ(last["entries"][5], (Json{{"name", "Zoo"}, {"path", (d / "Zoo").string()}, {"kind", "directory"},
                                      {"bytes", last["entries"][5]["bytes"]}}));
  EXPECT_EQ(last["next_offset"], nullptr);
  EXPECT_EQ(files_.listed(d.string(), 500)["entries"], Json::array());

  // The home itself may be listed; ~/Library is left out but still counted for paging.
  fs::create_directory(home_ / "Library");
  const Json home = files_.listed("~");
  std::vector<std::string> names;
  for (const Json& e : home["entries"]) names.push_back(e["name"].get<std::string>());
  EXPECT_EQ(names, (std::vector<std::string>{"docs", "many"}));

  EXPECT_EQ(outcome([&] { files_.listed((d / "Apple.txt").string()); }), "Choose an existing folder.");
  EXPECT_EQ(outcome([&] { files_.listed((home_ / "nowhere").string()); }), "Choose an existing folder.");
  EXPECT_THROW(files_.listed(d.string(), "ten"), std::invalid_argument);
}

// ---- Reading ----

TEST_F(FileBatches, ReadingTextDocuments) {
  const fs::path d = home_ / "docs";
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;  // the text, or the refusal
  };
  const Case CASES[] = {
      {"UTF-8", "שלום, world", "שלום, world"},
      {"UTF-8 with its mark", "\xEF\xBB\xBFmarked", "marked"},
      {"UTF-16 little-endian", std::string("\xFF\xFEh\0i\0\xE9\x05", 8), "hi\xD7\xA9"},
      {"UTF-16 big-endian", std::string("\xFE\xFF\0h\xD8\x3D\xDE\x00", 8), "h\xF0\x9F\x98\x80"},
      {"UTF-16 with an odd byte", std::string("\xFF\xFEh\0i", 5),
       "This is not a supported text document or PDF."},
      {"UTF-16 with a lone surrogate", std::string("\xFF\xFE\x00\xD8", 4),
       "This is not a supported text document or PDF."},
      {"not UTF-8", "caf\xE9", "This is not a supported text document or PDF."},
      {"a NUL", std::string("text\0more", 9), "Binary document content cannot be read as text."},
      {"a NUL in UTF-16", std::string("\xFF\xFE\0\0", 4), "Binary document content cannot be read as text."},
      {"empty", "", ""},
  };
  for (const Case& c : CASES) {
    write(d / "doc.txt", c.bytes);
    std::string got;
    try {
      const Json page = files_.read((d / "doc.txt").string());
      got = page["text"].get<std::string>();
      EXPECT_EQ(page["next_offset"], nullptr) << c.name;
    } catch (const FileError& e) {
      got = e.what();
    }
    EXPECT_EQ(got, c.expected) << c.name;
  }

  EXPECT_EQ(outcome([&] { files_.read(d.string()); }), "Choose a regular document file.");
  EXPECT_EQ(outcome([&] { files_.read((d / "none.txt").string()); }), "Choose a regular document file.");
  ASSERT_EQ(::mkfifo((d / "pipe").c_str(), 0600), 0);
  EXPECT_EQ(outcome([&] { files_.read((d / "pipe").string()); }), "Choose a regular document file.");
}

TEST_F(FileBatches, ReadingPagesOfCharacters) {
  std::string text;
  for (int i = 0; i < 6500; ++i) text += i % 2 ? "א" : "b";
  const fs::path f = write(home_ / "docs" / "long.txt", text);
  const Json first = files_.read(f.string(), -3);
  EXPECT_EQ(base::text::length(first["text"].get<std::string>()), 6000u);
  EXPECT_EQ(first["next_offset"], 6000);
  const Json last = files_.read(f.string(), "6000");
  EXPECT_EQ(last["text"], base::text::slice(text, 6000));
  EXPECT_EQ(last["next_offset"], nullptr);
  EXPECT_EQ(files_.read(f.string(), 7000)["text"], "");

  const std::string most(TEXT_MOST, 'a');
  write(home_ / "docs" / "8mib.txt", most);
  EXPECT_EQ(files_.read((home_ / "docs" / "8mib.txt").string())["next_offset"], 6000);
  write(home_ / "docs" / "8mib-and-1.txt", most + "a");
  EXPECT_EQ(outcome([&] { files_.read((home_ / "docs" / "8mib-and-1.txt").string()); }),
            "Text files over 8 MiB need a smaller excerpt.");
}

TEST_F(FileBatches, ReadingPdfs) {
  const fs::path d = home_ / "docs";
  write(d / "text.PDF", ::testing::hand_made_pdf({"Quarterly report", "Page two"}));
  const std::string found = files_.read((d / "text.PDF").string())["text"].get<std::string>();
  EXPECT_NE(found.find("Quarterly report"), std::string::npos) << found;
  EXPECT_NE(found.find("Page two"), std::string::npos) << found;

  ::testing::qpdf({"--empty", (d / "scan.pdf").string()});
  EXPECT_EQ(outcome([&] { files_.read((d / "scan.pdf").string()); }),
            "This PDF has no extractable text. It may need OCR.");
  ::testing::qpdf({"--encrypt", "user-pw", "owner-pw", "256", "--", (d / "text.PDF").string(),
                   (d / "locked.pdf").string()});
  EXPECT_EQ(outcome([&] { files_.read((d / "locked.pdf").string()); }),
            "The PDF cannot be opened or is password protected.");
  write(d / "fake.pdf", "just text");
  EXPECT_EQ(outcome([&] { files_.read((d / "fake.pdf").string()); }),
            "The PDF cannot be opened or is password protected.");
}

}  // namespace
}  // namespace memory::file_ops
