#include "vimbry/input.h"

#include <unistd.h>

#include <cerrno>
#include <mutex>

namespace vimbry {
namespace {

struct Reader {
  std::mutex mutex;
  int fd = STDIN_FILENO;
  std::string buffer;
  bool ended = false;

  // One more chunk into the buffer; false at the end of input.
  bool fill() {
    if (ended) return false;
    char chunk[65536];
    for (;;) {
      ssize_t n = ::read(fd, chunk, sizeof chunk);
      if (n > 0) {
        buffer.append(chunk, static_cast<std::size_t>(n));
        return true;
      }
      if (n < 0 && errno == EINTR) continue;
      ended = true;
      return false;
    }
  }
};

Reader& reader() {
  static Reader r;
  return r;
}

}  // namespace

std::optional<std::string> readLine() {
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  std::size_t scanned = 0;
  for (;;) {
    std::size_t lf = r.buffer.find('\n', scanned);
    if (lf != std::string::npos) {
      std::string line = r.buffer.substr(0, lf);
      r.buffer.erase(0, lf + 1);
      return line;
    }
    scanned = r.buffer.size();
    if (!r.fill()) break;
  }
  if (r.buffer.empty()) return std::nullopt;
  std::string line = std::move(r.buffer);
  r.buffer.clear();
  return line;
}

std::string readAll() {
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  while (r.fill()) {
  }
  std::string all = std::move(r.buffer);
  r.buffer.clear();
  return all;
}

void setInputFd(int fd) {
  Reader& r = reader();
  std::lock_guard lock(r.mutex);
  r.fd = fd < 0 ? STDIN_FILENO : fd;
  r.buffer.clear();
  r.ended = false;
}

}  // namespace vimbry
