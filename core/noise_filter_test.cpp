#include "core/noise_filter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <string>

#include "core/app_info.h"

namespace core {
namespace {

std::string read_exactly(int fd, std::size_t n) {
  std::string out;
  char buf[256];
  while (out.size() < n) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) break;
    ssize_t got = ::read(fd, buf, std::min(sizeof buf, n - out.size()));
    if (got <= 0) break;
    out.append(buf, static_cast<std::size_t>(got));
  }
  return out;
}

TEST(NoiseFilter, LinesWithTheQuietTextAreDroppedAndOthersPassByteForByte) {
  int destination[2];
  ASSERT_EQ(::pipe(destination), 0);
  int stream = ::dup(destination[1]);  // stands for the error descriptor
  ::close(destination[1]);
  int saved = filter_noise(stream);
  std::string noisy = "2026-12-16 AppKit[1:2] " + std::string(QUIET) + ".\n";
  std::string kept = "real trouble \xff\xfe here\n";
  std::string last = "unfinished";
  std::string all = noisy + kept + noisy + last;
  ASSERT_EQ(::write(stream, all.data(), all.size()), static_cast<ssize_t>(all.size()));
  ::close(stream);  // the filter passes what is left once its input ends
  EXPECT_EQ(read_exactly(destination[0], kept.size() + last.size()), kept + last);
  (void)saved;  // the filter keeps writing to its saved destination for the process's life
}

TEST(NoiseFilter, ADestinationThatWentAwayDoesNotEndTheProcess) {
  int destination[2];
  ASSERT_EQ(::pipe(destination), 0);
  int stream = ::dup(destination[1]);
  ::close(destination[1]);
  filter_noise(stream);
  ::close(destination[0]);
  std::string line = "nobody reads this\n";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(::write(stream, line.data(), line.size()), 18);
  ::close(stream);
  usleep(20'000);  // the filter has had time to meet the closed destination
  SUCCEED();
}

}  // namespace
}  // namespace core
