#include "vimbry/output.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vimbry {
namespace {

std::mutex outputLock;
std::atomic<int> outputFd{-1};

// A pipe takes at most PIPE_BUF bytes in one piece; longer lines go on in further writes
// while the lock keeps every other line out.
void writeWhole(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // the reader is gone; nothing else can be told
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

int currentFd() {
  int fd = outputFd.load();
  return fd < 0 ? STDOUT_FILENO : fd;
}

}  // namespace

std::string serialized(const base::Json& value) {
  return base::dump(value, {.compact = true, .ensure_ascii = false, .escape_slash = true});
}

void writeLine(const base::Json& value) {
  std::string line = serialized(value);
  line += '\n';
  std::lock_guard lock(outputLock);
  writeWhole(currentFd(), line);
}

void writeOut(std::string_view bytes) {
  std::lock_guard lock(outputLock);
  writeWhole(currentFd(), bytes);
}

void fail(std::string_view message, int status) {
  std::string line(message);
  line += '\n';
  // No lock: a writer stalled on a full output pipe must not keep the error from being told.
  writeWhole(STDERR_FILENO, line);
  std::fflush(nullptr);
  // Tool threads may still run: leave without running static destructors under them.
  std::_Exit(status);
}

void setOutputFd(int fd) { outputFd = fd; }

}  // namespace vimbry
