// Keys piped into the Orvessa program reach the simulated Mac's keyboard; the program prints
// the focused field's text when they run out.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/test_programs.h"
#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "testing/fixtures/temp_home.h"
#include "testing/returning_user.h"

namespace app {
namespace {

class TypedKeys : public testing::TempHomeTest {
 protected:
  void SetUp() override { testing::returning_user(home.path()); }

  // The last line the program printed.
  std::string field_after(const std::string& keys) {
    base::ProcessOptions o;
    o.argv = {ORVESSA};
    o.env_set["HOME"] = home.path().string();
    auto r = base::run_process(o, keys, 60);
    EXPECT_EQ(r.exit_code, 0) << r.err;
    auto lines = base::text::split(r.out, "\n");
    return lines.size() >= 2 ? lines[lines.size() - 2] : std::string();
  }
};

TEST_F(TypedKeys, KeysTypeThroughTheCurrentInputSource) {
  // Backspace deletes; Ctrl-Space switches to the Hebrew layout, whose keys type Hebrew.
  EXPECT_EQ(field_after(std::string("Hi\x7Fo ") + '\0' + "akuo"),
            "Ho \u05E9\u05DC\u05D5\u05DD");
}

TEST_F(TypedKeys, CtrlPWritesAPictureOfEachOpenWindowAndNamesIt) {
  const auto sim = home.path() / "sim";
  base::ProcessOptions o;
  o.argv = {ORVESSA};
  o.env_set["HOME"] = home.path().string();
  o.env_set["KELBRIN_SIM_DIR"] = sim.string();
  auto r = base::run_process(o, "Hi\x10", 60);
  ASSERT_EQ(r.exit_code, 0) << r.err;
  std::vector<std::string> named;
  for (const auto& line : base::text::split(r.out, "\n"))
    if (line.starts_with("Picture: ")) named.push_back(line.substr(9));
  ASSERT_FALSE(named.empty()) << r.out;
  for (const auto& path : named) {
    if (path == "no window is open") continue;
    EXPECT_EQ(std::filesystem::path(path).parent_path(), sim / "pictures");
    const std::string png = base::files::read(path).value_or("");
    EXPECT_EQ(png.substr(1, 3), "PNG") << path;
  }
}

struct Typing {
  std::string name, keys, field;
};
class Corrections : public TypedKeys, public ::testing::WithParamInterface<Typing> {};

TEST_P(Corrections, TheFieldAfterTheKeys) { EXPECT_EQ(field_after(GetParam().keys), GetParam().field); }

// Ctrl-Z in the keys is Command-Z.
INSTANTIATE_TEST_SUITE_P(
    EndToEnd, Corrections,
    ::testing::Values(
        Typing{"HebrewOnEnglishKeys", "akuo nv ", "\u05E9\u05DC\u05D5\u05DD \u05DE\u05D4 "},
        Typing{"SpellingSlip", "I have teh book ", "I have the book "},
        Typing{"UndoRestoresWhatWasTyped", "I have teh \x1A", "I have teh "}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace app
