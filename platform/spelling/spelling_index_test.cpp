#include "platform/spelling/spelling_index.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <tuple>

#include "base/resources.h"
#include "base/text.h"
#include "platform/spelling/spelling_slips.h"

namespace platform::spell {
namespace {

namespace text = base::text;

// The index must find exactly what trying every word would: a filing or lookup fault shows
// as a form missed or a form too far.
TEST(SpellingIndex, FindsWhatTryingEveryWordFinds) {
  std::ifstream in(base::resources_dir() / "words_en_forms.txt");
  std::vector<SpellingIndex::Form> forms;
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (n % 7 == 0) forms.push_back({line, n});
  ASSERT_GT(forms.size(), 10000u);
  const SpellingIndex index(forms);
  for (std::string typed : {"teh", "recieve", "comited", "seperate", "Amercia", "xq", "definatly",
                            "accomodation", "don't", "zzzzzzzz"}) {
    const std::u32string word = text::to_u32(fold_case(typed));
    for (int edits : {1, 2}) {
      std::vector<std::string> expected, found;
      for (const auto& f : forms)
        if (edit_distance(text::to_u32(fold_case(f.written)), word, edits) <= edits)
          expected.push_back(f.written);
      for (std::uint32_t id : index.within(word, edits)) found.emplace_back(index.written(id));
      std::sort(expected.begin(), expected.end());
      std::sort(found.begin(), found.end());
      EXPECT_EQ(found, expected) << typed << " within " << edits;
    }
  }
}

// Three edits out, forms are filed under two deletions only: a form is found when the typed
// word reaches it with at most two letters changed or left out, never when it lacks three.
TEST(SpellingIndex, ThreeEditsReachWhatTwoDeletionsOfAFormAllow) {
  const SpellingIndex index(
      {{"necessary", 1}, {"restaurant", 2}, {"successfully", 3}, {"cat", 4}, {"unrelated", 5}});
  for (const auto& [typed, form, reached] : std::vector<std::tuple<std::string, std::string, bool>>{
           {"nessecary", "necessary", true},         // two changed, one typed too many
           {"resteraunt", "restaurant", true},
           {"catxyz", "cat", true},                  // three typed too many
           {"sucesfuly", "successfully", false},     // three left out
       }) {
    const std::u32string word = text::to_u32(typed);
    std::vector<std::string> found;
    for (std::uint32_t id : index.within(word, 3)) found.emplace_back(index.written(id));
    EXPECT_EQ(std::count(found.begin(), found.end(), form) == 1, reached) << typed;
    for (const std::string& f : found)
      EXPECT_LE(edit_distance(text::to_u32(f), word, 3), 3) << typed << ": " << f;
  }
}

TEST(SpellingIndex, PrefixRunsAndLookupsFoldLetterCase) {
  const SpellingIndex index({{"Paris", 5}, {"pa", 1}, {"pan", 2}, {"panel", 3}, {"zoo", 4}});
  auto [first, last] = index.beginning_with("pa");
  std::vector<std::string> run;
  for (auto id = first; id < last; ++id) run.emplace_back(index.written(id));
  EXPECT_EQ(run, (std::vector<std::string>{"pa", "pan", "panel", "Paris"}));
  EXPECT_TRUE(index.contains("paris"));
  EXPECT_FALSE(index.contains("pari"));
  auto [none, none_end] = index.beginning_with("q");
  EXPECT_EQ(none, none_end);
  EXPECT_TRUE(SpellingIndex().within(U"abc", 2).empty());
}

struct DistanceCase {
  std::u32string a, b;
  int distance;
};

TEST(EditDistance, SwapOfNeighboursCountsAsOneEdit) {
  for (const auto& c : std::vector<DistanceCase>{{U"teh", U"the", 1},
                                                 {U"abc", U"cab", 2},
                                                 {U"kitten", U"sitting", 3},
                                                 {U"", U"ab", 2},
                                                 {U"same", U"same", 0}})
    EXPECT_EQ(edit_distance(c.a, c.b, 2), std::min(c.distance, 3))
        << text::from_u32(c.a) << "/" << text::from_u32(c.b);
}

// A key beside the meant one, on the layout of the word's script, is the likelier slip: a key
// across the keyboard costs a plain change. A layout's own punctuation keys are its too.
TEST(SlipModel, NeighbouringKeysCostLessOnEitherLayout) {
  struct Case {
    Script script;
    std::u32string meant, beside, across;
  };
  for (const auto& c : std::vector<Case>{
           {Script::latin, U"mist", U"misr", U"misk"},
           {Script::hebrew, U"\u05E9\u05D3\u05D4", U"\u05E9\u05D2\u05D4", U"\u05E9\u05E8\u05D4"},
           {Script::latin, U"a.m", U"a,m", U"aqm"}}) {
    const SlipModel model(c.script, {});
    EXPECT_LT(model.cost(c.meant, c.beside), model.cost(c.meant, c.across))
        << text::from_u32(c.meant);
    EXPECT_LT(model.cost(c.meant, c.beside), 1.0) << text::from_u32(c.meant);
  }
}

// Each pair: a slip people make by spelling from memory or sound, and a like edit that is
// a plainer slip, which costs more.
TEST(SlipModel, SpellingSlipsCostLessThanLikeEdits) {
  struct Case {
    const char* kind;
    std::u32string meant, slip, plainer;
  };
  for (const auto& c : std::vector<Case>{
           {"vowels swapped, not a vowel and a consonant", U"weird", U"wierd", U"werid"},
           {"an unstressed vowel, not the first", U"visible", U"visable", U"vasible"},
           {"swapped across a letter, not two changed", U"relevant", U"revelant", U"rebelant"},
           {"a silent e after the end, not another letter", U"hero", U"heroe", U"herot"},
           {"a vowel before an r, not before another letter", U"calculator", U"calculater",
            U"calculetor"},
           {"an r left out after a vowel, not another letter", U"north", U"noth", U"norh"}}) {
    const SlipModel model(Script::latin, {});
    EXPECT_LT(model.cost(c.meant, c.slip), model.cost(c.meant, c.plainer)) << c.kind;
  }
}

}  // namespace
}  // namespace platform::spell
