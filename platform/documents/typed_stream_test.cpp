#include "platform/documents/typed_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "testing/typed_stream_archive.h"

namespace platform {
namespace {

using ::testing::archived_attributed_string;
using ::testing::put_new_string;
using Bytes = std::vector<unsigned char>;

void put(Bytes& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

Bytes archive(std::string_view text, bool mutable_forms = false) {
  return archived_attributed_string(text, mutable_forms);
}

// What follows the characters: the string's end tag, the run's encoding, its two numbers (a
// short text's length in one byte) and the attributed string's end tag.
constexpr std::size_t kTail = 8;

std::string unarchived(const Bytes& bytes) { return unarchived_attributed_string(bytes); }

TEST(TypedStream, ReadsTheCharactersOfAnArchivedAttributedString) {
  const std::string cases[] = {
      "",
      "On my way",
      "שלום, נתראה מחר 🙂",
      std::string(200, 'a'),       // length in two bytes
      std::string(40000, 'b'),     // length in four bytes
  };
  for (const auto& text : cases) {
    EXPECT_EQ(unarchived(archive(text)), text) << text.size();
    EXPECT_EQ(unarchived(archive(text, /*mutable_forms=*/true)), text) << text.size();
  }
}

TEST(TypedStream, BadBytesInTheCharactersAreReplaced) {
  EXPECT_EQ(unarchived(archive("ok \xff")), "ok \xef\xbf\xbd");
}

TEST(TypedStream, AnArchiveCutShortAnywhereBeforeItsCharactersEndGivesNothing) {
  const std::string text = "Running late, 10 minutes";
  Bytes whole = archive(text);
  std::size_t characters_end = whole.size() - kTail;
  ASSERT_EQ(std::string(whole.begin() + characters_end - text.size(),
                        whole.begin() + characters_end),
            text);
  for (std::size_t n = 0; n < characters_end; ++n)
    EXPECT_EQ(unarchived(Bytes(whole.begin(), whole.begin() + n)), "") << n;
}

TEST(TypedStream, LengthsRunningPastTheEndOrBelowZeroGiveNothing) {
  Bytes past = archive("abc");
  // The characters' length byte sits just before them: claim far more than there is.
  std::size_t at = past.size() - kTail - 3 - 1;
  ASSERT_EQ(past[at], 3);
  for (auto bogus : {0x7f, 0xff /* -1 */, 0x82 /* four bytes follow */}) {
    Bytes bad = past;
    bad[at] = static_cast<unsigned char>(bogus);
    EXPECT_EQ(unarchived(bad), "") << bogus;
  }
  Bytes huge(past.begin(), past.begin() + static_cast<long>(at));
  put(huge, "\x82\xff\xff\xff\x7f" "abc");
  EXPECT_EQ(unarchived(huge), "");
}

TEST(TypedStream, AnythingButAnAttributedStringGivesNothing) {
  Bytes plain_string{0x04, 0x0b};
  put(plain_string, "streamtyped");
  put(plain_string, "\x81\xe8\x03");
  put_new_string(plain_string, "@");
  put(plain_string, "\x84\x84");
  put_new_string(plain_string, "NSString");
  put(plain_string, "\x01\x85");
  put_new_string(plain_string, "+");
  put(plain_string, "\x02hi\x86");

  Bytes big_endian = archive("hi");
  std::copy_n("typedstream", 11, big_endian.begin() + 2);

  Bytes dangling = archive("hi");
  // The "@" of the characters refers to a string that was never written.
  auto at = std::find(dangling.begin() + 40, dangling.end(), 0x92);
  ASSERT_NE(at, dangling.end());
  *at = 0xa0;

  Bytes garbage;
  for (int i = 0; i < 512; ++i) garbage.push_back(static_cast<unsigned char>((i * 151 + 7) % 256));

  const std::pair<const char*, Bytes> cases[] = {
      {"empty", {}},
      {"plain text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"a string archived alone", plain_string},
      {"big-endian archive", big_endian},
      {"dangling reference", dangling},
      {"garbage", garbage},
  };
  for (const auto& [name, bytes] : cases) EXPECT_EQ(unarchived(bytes), "") << name;
}

}  // namespace
}  // namespace platform
