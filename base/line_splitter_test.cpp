#include "base/line_splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace base {
namespace {

std::vector<std::string> split(const std::vector<std::string>& chunks, std::size_t room = 8) {
  std::vector<std::string> lines;
  LineSplitter splitter(room, [&](std::string_view line) { lines.emplace_back(line); });
  for (const auto& chunk : chunks) splitter.feed(chunk);
  splitter.finish();
  return lines;
}

TEST(LineSplitter, LinesCrossChunksAndTheLastNeedsNoLineFeed) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(split({"a\nbc", "d\n\ne", "f"}), (Lines{"a", "bcd", "", "ef"}));
  EXPECT_EQ(split({"ab", "", "c\n"}), Lines{"abc"});
  EXPECT_EQ(split({}), Lines{});
  EXPECT_EQ(split({"12345678\n", "1234", "5678"}), (Lines{"12345678", "12345678"}));  // exactly the room
}

TEST(LineSplitter, ALinePastItsRoomThrowsWhetherWholeOrInPieces) {
  for (const std::vector<std::string>& chunks : {std::vector<std::string>{"123456789\n"},
                                                 std::vector<std::string>{"ok\n1234", "5", "6789"}}) {
    try {
      split(chunks);
      ADD_FAILURE() << "kept " << chunks.back();
    } catch (const LineTooLong& e) {
      EXPECT_STREQ(e.what(), "The server's stream sent a line of more than 8 bytes");
    }
  }
}

}  // namespace
}  // namespace base
