#include "base/line_splitter.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

namespace base {

LineTooLong::LineTooLong(std::size_t room)
    : std::runtime_error(fmt::format("The server's stream sent a line of more than {} bytes", room)) {}

void LineSplitter::feed(std::string_view chunk) {
  while (!chunk.empty()) {
    const std::size_t end = chunk.find('\n');
    if (partial_.size() + std::min(end, chunk.size()) > room_) throw LineTooLong(room_);
    if (end == std::string_view::npos) {
      partial_.append(chunk);
      return;
    }
    if (partial_.empty()) {
      on_line_(chunk.substr(0, end));
    } else {
      partial_.append(chunk.substr(0, end));
      const std::string line = std::exchange(partial_, {});
      on_line_(line);
    }
    chunk.remove_prefix(end + 1);
  }
}

void LineSplitter::finish() {
  if (partial_.empty()) return;
  const std::string line = std::exchange(partial_, {});
  on_line_(line);
}

}  // namespace base
