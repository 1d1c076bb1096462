#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/resources.h"
#include "base/temporary_folder.h"
#include "base/text.h"
#include "platform/spelling/spelling_index.h"

namespace platform::spell {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

const std::string DIGEST(64, 'a');

// Every 13th English form, some of them names and contractions, and Hebrew forms.
SpellingIndex sample_index() {
  std::ifstream in(base::resources_dir() / "words_en_forms.txt");
  std::vector<SpellingIndex::Form> forms;
  std::string line;
  for (int n = 0; std::getline(in, line); ++n)
    if (n % 13 == 0) forms.push_back({line, n});
  for (const char* hebrew : {"\u05E9\u05DC\u05D5\u05DD", "\u05E2\u05D5\u05DC\u05DD",
                             "\u05E9\u05DC\u05D5\u05DE\u05D5\u05EA"})
    forms.push_back({hebrew, int(forms.size())});
  return SpellingIndex(forms);
}

class SpellingIndexFile : public ::testing::Test {
 protected:
  base::files::TemporaryFolder folder{fs::temp_directory_path(), "spelling-index-"};
  fs::path file = folder.path() / "spelling.index";
};

// A mapped index must answer every question exactly as the index it was written from.
TEST_F(SpellingIndexFile, AMappedIndexAnswersAsTheOneWritten) {
  const SpellingIndex built = sample_index();
  built.write(file, DIGEST);
  // A copy keeps the mapping when the index it was copied from is gone.
  const SpellingIndex mapped = [&] {
    const SpellingIndex first = SpellingIndex::map(file, DIGEST);
    return SpellingIndex(first);
  }();
  ASSERT_EQ(mapped.size(), built.size());
  EXPECT_EQ(mapped.bytes(), built.bytes());
  for (std::uint32_t id = 0; id < built.size(); ++id) {
    ASSERT_EQ(mapped.written(id), built.written(id));
    ASSERT_EQ(mapped.folded(id), built.folded(id));
    ASSERT_EQ(mapped.letters(id), built.letters(id));
    ASSERT_EQ(mapped.rank(id), built.rank(id));
  }
  for (const std::string typed : {"teh", "recieve", "Amercia", "don't", "nessecary",
                                  "\u05E9\u05DC\u05D5\u05DE"}) {
    const std::u32string word = text::to_u32(fold_case(typed));
    for (int edits : {1, 2, 3}) EXPECT_EQ(mapped.within(word, edits), built.within(word, edits));
    EXPECT_EQ(mapped.beginning_with(fold_case(typed).substr(0, 2)),
              built.beginning_with(fold_case(typed).substr(0, 2)));
  }
  EXPECT_EQ(mapped.find("the"), built.find("the"));
  EXPECT_EQ(mapped.find("zzzzq"), std::nullopt);
}

// A file that may answer for other words, or whose arrays would send a lookup past its end,
// is refused with its reason, before any question reads it.
TEST_F(SpellingIndexFile, AFileThatDoesNotFitIsRefusedWithItsReason) {
  sample_index().write(file, DIGEST);
  const std::string whole = base::files::read(file).value();
  struct Case {
    std::string name;
    std::function<void(std::string&)> spoil;
    std::string digest, reason;
  };
  auto set_forms = [](std::string& bytes) { bytes[88] ^= 1; };  // the header's count of forms
  for (const Case& c : std::vector<Case>{
           {"made from other lists", [](std::string&) {}, std::string(64, 'b'),
            "other word lists"},
           {"another layout version", [](std::string& b) { b[8] ^= 1; }, DIGEST,
            "another version"},
           {"another byte order", [](std::string& b) { std::swap(b[12], b[15]); }, DIGEST,
            "another version"},
           {"not an index", [](std::string& b) { b[0] = 'X'; }, DIGEST, "not a spelling index"},
           {"cut within its header", [](std::string& b) { b.resize(100); }, DIGEST, "too short"},
           {"cut within its arrays", [](std::string& b) { b.resize(b.size() / 2); }, DIGEST,
            "outside it"},
           {"arrays that do not fit together", set_forms, DIGEST, "do not fit together"},
       }) {
    std::string bytes = whole;
    c.spoil(bytes);
    base::files::write_atomic(file, bytes);
    try {
      SpellingIndex::map(file, c.digest);
      ADD_FAILURE() << c.name << ": mapped";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << c.name << ": " << e.what();
    }
  }
  EXPECT_THROW(SpellingIndex::map(folder.path() / "missing.index", DIGEST), std::runtime_error);
}

// The lists' stamp as the index recorded it vouches for them without their digest; a stamp
// of lists touched since is settled by the digest, read then only.
TEST_F(SpellingIndexFile, TheListsStampSparesTheirDigestAndOtherwiseTheDigestDecides) {
  const std::string STAMP = "words.txt\t120 1700000000.000000001\n";
  SpellingIndex({{"cat", 1}, {"dog", 2}}).write(file, DIGEST, STAMP);
  struct Case {
    std::string name, stamp, digest;
    bool maps, digest_read;
  };
  for (const Case& c : std::vector<Case>{
           {"the same stamp", STAMP, std::string(64, 'b'), true, false},
           {"a list touched, its words the same", "words.txt\t120 1700000001.0\n", DIGEST, true,
            true},
           {"a list changed", "words.txt\t121 1700000001.0\n", std::string(64, 'b'), false,
            true},
           {"no stamp asked for", "", DIGEST, true, true},
       }) {
    bool digest_read = false;
    auto digest = [&] {
      digest_read = true;
      return c.digest;
    };
    bool maps = true;
    try {
      EXPECT_TRUE(SpellingIndex::map(file, c.stamp, digest).contains("dog")) << c.name;
    } catch (const std::runtime_error& e) {
      maps = false;
      EXPECT_NE(std::string(e.what()).find("other word lists"), std::string::npos) << c.name;
    }
    EXPECT_EQ(maps, c.maps) << c.name;
    EXPECT_EQ(digest_read, c.digest_read) << c.name;
  }
}

// The file is replaced whole: an index mapped from the old one still answers from it.
TEST_F(SpellingIndexFile, WritingAgainLeavesAMappedIndexItsFile) {
  SpellingIndex({{"cat", 1}, {"dog", 2}}).write(file, DIGEST);
  const SpellingIndex mapped = SpellingIndex::map(file, DIGEST);
  SpellingIndex({{"zebra", 1}}).write(file, DIGEST);
  EXPECT_TRUE(mapped.contains("dog"));
  EXPECT_FALSE(mapped.contains("zebra"));
  EXPECT_TRUE(SpellingIndex::map(file, DIGEST).contains("zebra"));
}

}  // namespace
}  // namespace platform::spell
