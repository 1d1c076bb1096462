#include "core/noise_filter.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/app_info.h"
#include "testing/eventually.h"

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

// Whether a descriptor of this process still holds the pipe.
bool pipe_open(ino_t pipe) {
  const std::string name = "pipe:[" + std::to_string(pipe) + "]";
  std::error_code ec;
  for (const auto& fd : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
    std::error_code unread;
    if (std::filesystem::read_symlink(fd.path(), unread).string() == name) return true;
  }
  return false;
}

TEST(NoiseFilter, ADestinationThatWentAwayDoesNotEndTheProcess) {
  int destination[2];
  ASSERT_EQ(::pipe(destination), 0);
  int stream = ::dup(destination[1]);
  ::close(destination[1]);
  filter_noise(stream);
  struct stat filtered {};
  ASSERT_EQ(::fstat(stream, &filtered), 0);
  ::close(destination[0]);
  std::string line = "nobody reads this\n";
  for (int i = 0; i < 100; ++i) ASSERT_EQ(::write(stream, line.data(), line.size()), 18);
  ::close(stream);
  // The filter closes its end once it has passed everything on, so it has met the closed
  // destination by then; this process still running shows that did not end it.
  EXPECT_TRUE(::testing::eventually([&] { return !pipe_open(filtered.st_ino); }));
}

}  // namespace
}  // namespace core
