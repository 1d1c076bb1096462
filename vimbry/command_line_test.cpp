#include "vimbry/command_line.h"

#include <gtest/gtest.h>

#include "vimbry/state.h"

namespace vimbry {
namespace {

TEST(CommandLine, FlagsAreWholeArgumentsAnywhere) {
  CommandLine args({"vimbry", "x", "--stream", "--chat=1", "--chat"});
  EXPECT_TRUE(args.has("--stream"));
  EXPECT_TRUE(args.has("--chat"));
  EXPECT_FALSE(args.has("--chat=1x"));
  EXPECT_FALSE(args.has("--str"));
  EXPECT_FALSE(args.has("stream"));
}

TEST(CommandLine, ValueIsTheArgumentAfterTheFirstOccurrence) {
  CommandLine args({"vimbry", "--lang", "he", "--ask", "--lang", "en"});
  EXPECT_EQ(args.value("--lang"), "he");
  // A flag's value may itself look like a flag; it is taken as the value all the same.
  EXPECT_EQ(args.value("--ask"), "--lang");
  EXPECT_EQ(args.value("--translate"), std::nullopt);
}

TEST(CommandLine, FlagStandingLastHasNoValue) {
  CommandLine args({"vimbry", "--dictate", "--words"});
  EXPECT_TRUE(args.has("--words"));
  EXPECT_EQ(args.value("--words"), std::nullopt);
  EXPECT_TRUE(wordsFrom(args).empty());
}

TEST(CommandLine, WordsAreTheLinesOfTheValueWithoutEmptyOnes) {
  CommandLine args({"vimbry", "--dictate", "--words", "Orvessa\n\nKelbrin\n"});
  EXPECT_EQ(wordsFrom(args), (std::vector<std::string>{"Orvessa", "Kelbrin"}));
  EXPECT_TRUE(wordsFrom(CommandLine({"vimbry", "--dictate"})).empty());
}

TEST(CommandLine, InsideTheBundleByEitherName) {
  EXPECT_TRUE(insideBundle("/Applications/Orvessa.app/Contents/MacOS/vimbry"));
  EXPECT_TRUE(insideBundle("/Applications/Kelbrin.app/Contents/MacOS/vimbry"));
  EXPECT_FALSE(insideBundle("/Applications/Orvessa.app"));  // no folder inside it
  EXPECT_FALSE(insideBundle("/usr/local/bin/vimbry"));
  EXPECT_FALSE(insideBundle(""));
}

}  // namespace
}  // namespace vimbry
