#pragma once
// Cuts a stream that arrives in chunks into lines ended by a line feed, holding the unfinished
// one between chunks. A line that would grow past its room throws LineTooLong, so a peer that
// never ends one cannot take all memory.
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace base {

struct LineTooLong : std::runtime_error {
  explicit LineTooLong(std::size_t room);
};

class LineSplitter {
 public:
  LineSplitter(std::size_t room, std::function<void(std::string_view line)> on_line)
      : room_(room), on_line_(std::move(on_line)) {}
  // Hands on each line the chunk completes, without its line feed.
  void feed(std::string_view chunk);
  // Hands on the last line when the stream did not end it.
  void finish();

 private:
  std::size_t room_;
  std::function<void(std::string_view)> on_line_;
  std::string partial_;
};

}  // namespace base
