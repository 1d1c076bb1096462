#include "vimbry/output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <thread>

namespace vimbry {
namespace {

TEST(Output, CompactWithUtf8KeptAndSlashEscaped) {
  EXPECT_EQ(serialized({{"end", true}}), R"({"end":true})");
  EXPECT_EQ(serialized({{"status", "קורא את היומן…"}}), R"({"status":"קורא את היומן…"})");
  EXPECT_EQ(serialized(base::Json("file:///tmp/a b.png")), R"("file:\/\/\/tmp\/a b.png")");
  EXPECT_EQ(serialized({{"confirm", {{"title", "t"}, {"details", "a\nb"}, {"button", "Send"}}}}),
            R"({"confirm":{"title":"t","details":"a\nb","button":"Send"}})");
}

// Lines written from many threads at once, each longer than a pipe takes in one piece, arrive
// whole and one after another.
TEST(Output, LinesFromManyThreadsNeverMix) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  setOutputFd(fds[1]);
  constexpr int threads = 8, perThread = 20;
  std::string received;
  std::thread reader([&] {
    char buf[65536];
    ssize_t n;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) received.append(buf, static_cast<std::size_t>(n));
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < threads; ++t) {
    writers.emplace_back([t] {
      for (int i = 0; i < perThread; ++i) {
        writeLine(std::string(10000, static_cast<char>('a' + t)) + std::to_string(i));
      }
    });
  }
  for (auto& w : writers) w.join();
  setOutputFd(-1);
  close(fds[1]);
  reader.join();
  close(fds[0]);

  std::set<std::string> lines;
  std::size_t start = 0, lf;
  while ((lf = received.find('\n', start)) != std::string::npos) {
    auto value = base::parse_json(received.substr(start, lf - start));
    std::string s = value.get<std::string>();
    EXPECT_EQ(s.find_first_not_of(s[0]), 10000u);
    lines.insert(s);
    start = lf + 1;
  }
  EXPECT_EQ(start, received.size());
  EXPECT_EQ(lines.size(), static_cast<std::size_t>(threads * perThread));
}

}  // namespace
}  // namespace vimbry
