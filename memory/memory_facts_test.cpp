#include <gmock/gmock.h>

#include <system_error>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "memory/memory.h"
#include "memory/memory_test_home.h"
#include "testing/fixtures/temp_home.h"
#include "testing/no_free_files.h"

namespace memory {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MemoryFacts : public testing_home::MemoryHome {};

struct RememberCase {
  const char* name;
  const char* said;
  const char* kept;  // "" when nothing is kept
};

class RememberRequest : public testing_home::MemoryHome,
                        public ::testing::WithParamInterface<RememberCase> {};

TEST_P(RememberRequest, KeepsTheFactWithoutTheRequest) {
  remember(GetParam().said);
  if (*GetParam().kept) {
    EXPECT_THAT(facts(), ElementsAre(GetParam().kept));
  } else {
    EXPECT_THAT(facts(), IsEmpty());
  }
}

INSTANTIATE_TEST_SUITE_P(
    Memory, RememberRequest,
    ::testing::Values(
        RememberCase{"AskedFirst", "Remember this: my wife is Maya.", "my wife is Maya"},
        RememberCase{"AskedFirstPlease", "please note - I  take the\n8:10 train", "I take the 8:10 train"},
        RememberCase{"AskedLast", "My son is Dan, please remember that.", "My son is Dan"},
        RememberCase{"AskedLastAnd", "I am vegetarian and please save it!", "I am vegetarian"},
        RememberCase{"HebrewFirst", "תזכור את זה: אני אוהב קפה שחור", "אני אוהב קפה שחור"},
        RememberCase{"HebrewLast", "אני גר בחיפה, ותשמור את זה.", "אני גר בחיפה"},
        RememberCase{"TrailingPeriods", "My dentist is Dr. Levi...", "My dentist is Dr. Levi"},
        RememberCase{"OnlyTheRequest", "remember this", ""},
        RememberCase{"OnlyWhiteSpace", " \n ", ""},
        RememberCase{"RequestWordsInsideKept", "I keep notes in Obsidian", "I keep notes in Obsidian"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MemoryFacts, SimilarFactsAreKeptOnce) {
  remember("My wife is Maya");
  remember("my wife is Maya!");
  remember("I like dogs and long walks");
  remember("i like dog and long walk");  // plural "s" does not make a new fact
  remember("My daughter is Noa");
  EXPECT_THAT(facts(), ElementsAre("My wife is Maya", "I like dogs and long walks", "My daughter is Noa"));
  EXPECT_EQ(similar("maya is my wife", facts()), "My wife is Maya");
  EXPECT_EQ(similar("the wife", facts()), std::nullopt);  // 1 shared word of 2
  EXPECT_EQ(similar("a", facts()), std::nullopt);         // no words longer than one letter
}

TEST_F(MemoryFacts, ForgetDropsMatchingFactsOrAll) {
  for (const char* f : {"My wife is Maya", "Maya likes jazz", "I work at Acme", "My wife is Maya"}) {
    // A duplicate written by hand (earlier versions) goes with its twin.
    auto list = facts();
    list.push_back(f);
    base::files::make_private_dir(MEMORY_DIR());
    base::files::write_atomic(MEMORY_DIR() / "facts.json", base::Json(list).dump());
  }
  EXPECT_THAT(forget(""), IsEmpty());
  EXPECT_THAT(forget("nobody"), IsEmpty());
  EXPECT_THAT(forget("MAYA wife"), ElementsAre("My wife is Maya", "My wife is Maya"));
  EXPECT_THAT(facts(), ElementsAre("Maya likes jazz", "I work at Acme"));
  EXPECT_THAT(forget("all"), ElementsAre("Maya likes jazz", "I work at Acme"));
  EXPECT_THAT(facts(), IsEmpty());
  remember("I work at Acme");
  EXPECT_THAT(forget("הכל"), ElementsAre("I work at Acme"));
}

TEST_F(MemoryFacts, DeclineKeepsTheLastTwoHundred) {
  for (int i = 0; i < 205; ++i) decline("  refused  zz" + std::to_string(i) + " ");
  auto refused = declined();
  ASSERT_EQ(refused.size(), 200u);
  EXPECT_EQ(refused.front(), "refused zz5");
  EXPECT_EQ(refused.back(), "refused zz204");
  decline("refused zz204");  // similar to one recorded: nothing changes
  EXPECT_EQ(declined().size(), 200u);
  EXPECT_THAT(facts(), IsEmpty());
}

TEST_F(MemoryFacts, FactsThatCannotBeReadAreNeitherSetAsideNorReplaced) {
  remember("My son is Ido");
  {
    ::testing::NoFreeFiles none;
    EXPECT_THAT(facts(), IsEmpty());
    EXPECT_THROW(remember("I am vegetarian"), std::system_error);
  }
  remember("I am vegetarian");
  EXPECT_THAT(facts(), ElementsAre("My son is Ido", "I am vegetarian"));
  EXPECT_THAT(::testing::set_aside_contents(MEMORY_DIR() / "facts.json"), IsEmpty());
}

TEST_F(MemoryFacts, BrokenFilesReadAsEmptyAreSetAsideAndReplacedWhole) {
  base::files::make_private_dir(MEMORY_DIR());
  base::files::write_atomic(MEMORY_DIR() / "facts.json", "[\"half writ");
  base::files::write_atomic(MEMORY_DIR() / "declined.json", R"({"not": "a list"})");
  EXPECT_THAT(facts(), IsEmpty());
  EXPECT_THAT(declined(), IsEmpty());
  EXPECT_THAT(::testing::set_aside_contents(MEMORY_DIR() / "facts.json"),
              ElementsAre("[\"half writ"));
  EXPECT_THAT(::testing::set_aside_contents(MEMORY_DIR() / "declined.json"),
              ElementsAre(R"({"not": "a list"})"));
  base::files::write_atomic(MEMORY_DIR() / "facts.json", R"(["a fact", 42, null])");
  EXPECT_THAT(facts(), ElementsAre("a fact", "42", "null"));

  remember("אשתי מאיה");
  auto raw = base::files::read(MEMORY_DIR() / "facts.json").value();
  EXPECT_EQ(raw, R"(["a fact", "42", "null", "אשתי מאיה"])");  // non-ASCII as it is
  EXPECT_FALSE(base::files::exists(MEMORY_DIR() / "facts.json.tmp"));
  struct stat st {};
  ASSERT_EQ(::stat((MEMORY_DIR() / "facts.json").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

}  // namespace
}  // namespace memory
