#pragma once
// A small lexicon that the typing engines' tests can read at a glance, in a temporary home
// with a fake back end that has no spell checker unless a test scripts one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "core/backend.h"
#include "core/lexicon.h"
#include "core/settings.h"
#include "testing/eventually.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace core::test {

inline constexpr const char* FIXTURE_ENGLISH =
    "hello\nworld\nthe\ni\ntry\nmake\ncan\ndo\nso\nto\nnot\nneed\nget\nuser\nname\napp\nstore\n"
    "apple\nnew\nyork\nnotes\nexample\ncat\nmeet\nwe\nhave\nupdate\nfile\n";
inline constexpr const char* FIXTURE_HEBREW =
    "שלום\nבית\nדם\nאם\nשל\nלא\nשבת\nשב\nטוב\nכן\nמה\n";
inline constexpr const char* FIXTURE_ENGLISH_FREQ = "the\ni\nto\nso\nhello\nworld\n";
inline constexpr const char* FIXTURE_HEBREW_FREQ = "של\nלא\nשבת\nשב\nworld\nשלום\n";
inline constexpr const char* FIXTURE_NAMES =
    "# people and places\nDana\nRosh Pina\nNew York\nApple\nrosh pina\nRosh Pina\n";

inline void write_file(const std::filesystem::path& p, const std::string& data) {
  std::filesystem::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << data;
}

class TypingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    drop_caches();
    dir = home.path() / "res";
    write_file(dir / "words.txt", FIXTURE_ENGLISH);
    write_file(dir / "words_he.txt", FIXTURE_HEBREW);
    write_file(dir / "words_en_freq.txt", FIXTURE_ENGLISH_FREQ);
    write_file(dir / "words_he_freq.txt", FIXTURE_HEBREW_FREQ);
    write_file(dir / "names.txt", FIXTURE_NAMES);
    fake = std::make_shared<::testing::FakeBackend>();
    fake->lack(Op::guesses);
    fake->lack(Op::correction);
    set_backend(fake);
    use_fixture();
  }
  void TearDown() override {
    set_backend(nullptr);
    drop_caches();
  }

  template <class F>
  static bool eventually(F ready) {
    return ::testing::eventually(ready);
  }

  // A fresh lexicon over the fixture folder, so lists changed by a test are read anew.
  void use_fixture(std::optional<std::string> account = "Yael Ben-Dor") {
    use_lexicon(std::make_shared<Lexicon>(Lexicon::Sources{
        dir, {dir / "words.txt"}, [account] { return account; }}));
  }

  ::testing::TempHome home;
  std::filesystem::path dir;
  std::shared_ptr<::testing::FakeBackend> fake;
};

}  // namespace core::test
