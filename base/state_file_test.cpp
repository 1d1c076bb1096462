#include "base/state_file.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/temporary_folder.h"
#include "testing/no_free_files.h"

namespace base {
namespace {

namespace fs = std::filesystem;

class StateFile : public ::testing::Test {
 protected:
  void SetUp() override {
    log::set_sink([this](std::string_view line) { logged.emplace_back(line); });
  }
  void TearDown() override {
    log::set_sink({});
    on_set_aside({});
  }
  std::vector<fs::path> kept_beside() const {
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path() != file) kept.push_back(entry.path());
    return kept;
  }

  files::TemporaryFolder folder{fs::temp_directory_path(), "state_file_test-"};
  const fs::path& dir = folder.path();
  const fs::path file = dir / "settings.json";
  std::vector<std::string> logged;
};

TEST_F(StateFile, BytesThatDoNotParseAreSetAsideAndTheListenerIsTold) {
  std::vector<std::pair<fs::path, fs::path>> told;
  files::write_atomic(file, "{\"auto_spell\": false");
  EXPECT_EQ(read_json_state(file, Json::value_t::object), std::nullopt);
  // A listener given later hears of the file set aside before it, then of the next ones.
  on_set_aside([&](const fs::path& set_aside, const fs::path& kept) { told.emplace_back(set_aside, kept); });
  files::write_atomic(file, "[1, 2]");
  EXPECT_EQ(read_json_state(file, Json::value_t::object, StateUse::rewrite), std::nullopt);

  EXPECT_FALSE(fs::exists(file));
  ASSERT_EQ(told.size(), 2u);
  ASSERT_EQ(kept_beside().size(), 2u);
  for (const auto& [set_aside, kept] : told) {
    EXPECT_EQ(set_aside, file);
    EXPECT_TRUE(fs::exists(kept)) << kept;
    EXPECT_TRUE(kept.filename().string().starts_with("settings.json.unreadable-")) << kept;
  }
  EXPECT_EQ(files::read(told[1].second), "[1, 2]");
}

TEST_F(StateFile, MissingOrEmptyIsNothingAndStays) {
  EXPECT_EQ(read_json_state(file, Json::value_t::object, StateUse::rewrite), std::nullopt);
  files::write_atomic(file, " \n");
  EXPECT_EQ(read_json_state(file, Json::value_t::object, StateUse::rewrite), std::nullopt);
  EXPECT_EQ(files::read(file), " \n");
  files::write_atomic(file, "{\"a\": 1}");
  EXPECT_EQ(read_json_state(file, Json::value_t::object), (Json{{"a", 1}}));
  EXPECT_TRUE(logged.empty());
}

// A file whose bytes could not be read holds what it held: it is neither set aside nor left
// for a writer to replace with defaults.
TEST_F(StateFile, AFileThatCannotBeReadStaysWhereItIs) {
  bool told = false;
  on_set_aside([&](const fs::path&, const fs::path&) { told = true; });
  files::write_atomic(file, "{\"auto_spell\": false}");
  {
    ::testing::NoFreeFiles none;
    EXPECT_EQ(read_json_state(file, Json::value_t::object), std::nullopt);
    try {
      read_json_state(file, Json::value_t::object, StateUse::rewrite);
      ADD_FAILURE() << "a read without a file descriptor counted as a missing file";
    } catch (const std::system_error& e) {
      EXPECT_EQ(e.code().value(), EMFILE);
    }
  }
  EXPECT_EQ(files::read(file), "{\"auto_spell\": false}");
  EXPECT_TRUE(kept_beside().empty());
  EXPECT_FALSE(told);
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("Reading " + file.string() + " failed: ")) << logged[0];

  // Nor does a folder in the file's place read as no file.
  fs::remove(file);
  fs::create_directory(file);
  EXPECT_THROW(read_json_state(file, Json::value_t::object, StateUse::rewrite), std::system_error);
  EXPECT_EQ(read_json_state(file, Json::value_t::object), std::nullopt);
  EXPECT_TRUE(fs::is_directory(file));
}

}  // namespace
}  // namespace base
