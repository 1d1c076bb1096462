#include "platform/speller.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/temporary_folder.h"
#include "platform/spelling_sources.h"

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

// The build makes each index from the very lists and dictionary the spell checker reads.
TEST(DeliveredSpelling, TheBuildsIndexesAreMadeFromTheDeliveredLists) {
  for (const Language& language : delivered_languages()) {
    Speller::Sources s = delivered_sources(language);
    s.accepts = [](const std::string&) { return true; };
    EXPECT_NO_THROW(SpellingIndex::map(prebuilt_index(language), forms_digest(s)))
        << language.name;
  }
}

}  // namespace
}  // namespace platform::spell
