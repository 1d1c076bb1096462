#include "platform/spelling/speller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/log.h"
#include "base/temporary_folder.h"
#include "platform/spelling/spelling_sources.h"

namespace platform::spell {
namespace {

namespace fs = std::filesystem;

// A word list and a frequency list of a few words.
class SpellingLists : public ::testing::Test {
 protected:
  void SetUp() override {
    base::files::write_atomic(words, "cat\ndog\nhouse\n");
    base::files::write_atomic(frequencies, "the\ncat\n");
    sources.word_lists = {words};
    sources.frequencies = frequencies;
  }

  base::files::TemporaryFolder folder{fs::temp_directory_path(), "spelling-lists-"};
  fs::path words = folder.path() / "words.txt", frequencies = folder.path() / "freq.txt";
  Speller::Sources sources;
};

// The lists beside an index made ahead, and the log's lines.
class PrebuiltIndex : public SpellingLists {
 protected:
  void SetUp() override {
    SpellingLists::SetUp();
    base::log::set_sink([this](std::string_view line) { logged.emplace_back(line); });
    sources.prebuilt = folder.path() / "spelling.index";
  }
  void TearDown() override { base::log::set_sink({}); }

  std::vector<std::string> logged;
};

TEST_F(PrebuiltIndex, AnIndexMadeFromTheListsIsMappedAsItIs) {
  // An index of other forms, recorded as made from these lists: only a mapped one holds them.
  SpellingIndex({{"zebra", 1}}).write(sources.prebuilt, forms_digest(sources));
  const Speller speller(sources);
  EXPECT_TRUE(speller.index().contains("zebra"));
  EXPECT_FALSE(speller.index().contains("cat"));
  EXPECT_TRUE(logged.empty());
}

// The stamp follows each list's file: rewritten with the same words it stamps otherwise, and the
// index, its digest then read, is still mapped.
TEST_F(PrebuiltIndex, AListRewrittenAsItWasStillMapsTheIndex) {
  SpellingIndex({{"zebra", 1}}).write(sources.prebuilt, forms_digest(sources), forms_stamp(sources));
  const std::string stamp = forms_stamp(sources);
  const std::string words_bytes = base::files::read(words).value();
  fs::last_write_time(words, fs::last_write_time(words) + std::chrono::seconds(5));
  EXPECT_NE(forms_stamp(sources), stamp);
  EXPECT_EQ(base::files::read(words).value(), words_bytes);
  EXPECT_TRUE(Speller(sources).index().contains("zebra"));
  EXPECT_TRUE(logged.empty());
}

// A list changed since the index was made: the index would answer for other words, so the
// forms are indexed from the lists themselves, and the log says why. So too without an index.
TEST_F(PrebuiltIndex, AnIndexOfOtherListsIsNotUsedAndTheLogSaysWhy) {
  index_forms(sources).write(sources.prebuilt, forms_digest(sources));
  base::files::write_atomic(words, "cat\ndog\nhouse\nmouse\n");
  const Speller speller(sources);
  EXPECT_TRUE(speller.index().contains("mouse"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find(sources.prebuilt.string() +
                           " is not used (it was made from other word lists)"),
            std::string::npos)
      << logged[0];

  logged.clear();
  fs::remove(sources.prebuilt);
  EXPECT_TRUE(Speller(sources).index().contains("mouse"));
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_NE(logged[0].find("its word lists are indexed in memory instead"), std::string::npos)
      << logged[0];
}

// The same bytes split otherwise between the lists, or a filtering dictionary changed, make
// other forms: each digests otherwise.
TEST_F(SpellingLists, TheDigestCoversEachFileTheFormsAreMadeFrom) {
  const std::string first = forms_digest(sources);
  EXPECT_EQ(forms_digest(sources), first);
  base::files::write_atomic(words, "cat\ndog\nhouse\nt");
  base::files::write_atomic(frequencies, "he\ncat\n");
  EXPECT_NE(forms_digest(sources), first);

  sources.accepts = [](const std::string&) { return true; };
  sources.affixes = folder.path() / "en.aff";
  sources.dictionary = folder.path() / "en.dic";
  const std::string filtered = forms_digest(sources);
  base::files::write_atomic(sources.dictionary, "1\ncat\n");
  EXPECT_NE(forms_digest(sources), filtered);
  // Hebrew takes its list whole: its dictionary makes no form.
  sources.script = Script::hebrew;
  const std::string hebrew = forms_digest(sources);
  base::files::write_atomic(sources.dictionary, "1\ndog\n");
  EXPECT_EQ(forms_digest(sources), hebrew);
}

// The build makes each index from the very lists and dictionary the spell checker reads, so that
// the program and every test process map it rather than indexing the lists again.
TEST(DeliveredSpelling, TheBuildsIndexesAreMadeFromTheDeliveredLists) {
  for (const Language& language : delivered_languages()) {
    Speller::Sources s = delivered_sources(language);
    s.accepts = [](const std::string&) { return true; };
    EXPECT_EQ(s.prebuilt, prebuilt_index(language));
    EXPECT_NO_THROW(SpellingIndex::map(s.prebuilt, forms_digest(s))) << language.name;
    // Stamped as the lists lie, so that a start maps it without reading the lists through.
    bool digest_read = false;
    EXPECT_NO_THROW(SpellingIndex::map(s.prebuilt, forms_stamp(s), [&] {
      digest_read = true;
      return forms_digest(s);
    })) << language.name;
    EXPECT_FALSE(digest_read) << language.name;
  }
}

}  // namespace
}  // namespace platform::spell
