#include "vimbry/input.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace vimbry {
namespace {

// Feeds the bytes to the reader through a pipe, in pieces that cut lines apart.
class Input : public ::testing::Test {
 protected:
  void feed(std::vector<std::string> pieces) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    setInputFd(fds[0]);
    readEnd = fds[0];
    writer = std::thread([fd = fds[1], pieces = std::move(pieces)] {
      for (const auto& p : pieces) {
        EXPECT_EQ(write(fd, p.data(), p.size()), static_cast<ssize_t>(p.size()));
        std::this_thread::yield();
      }
      close(fd);
    });
  }
  void TearDown() override {
    if (writer.joinable()) writer.join();
    setInputFd(-1);
    if (readEnd >= 0) close(readEnd);
  }
  std::thread writer;
  int readEnd = -1;
};

TEST_F(Input, LinesComeWholeWithoutTheirLineFeed) {
  feed({"{\"message\":", "\"hi\"}\nyes\n", "\n", "yes \r\nlast without line feed"});
  EXPECT_EQ(readLine(), "{\"message\":\"hi\"}");
  EXPECT_EQ(readLine(), "yes");
  EXPECT_EQ(readLine(), "");
  EXPECT_EQ(readLine(), "yes \r");
  EXPECT_EQ(readLine(), "last without line feed");
  EXPECT_EQ(readLine(), std::nullopt);
  EXPECT_EQ(readLine(), std::nullopt);
}

TEST_F(Input, ReadAllKeepsWhatALineReadLeftBuffered) {
  feed({"first\nsecond\nthird", " and more"});
  EXPECT_EQ(readLine(), "first");
  EXPECT_EQ(readAll(), "second\nthird and more");
  EXPECT_EQ(readLine(), std::nullopt);
}

}  // namespace
}  // namespace vimbry
