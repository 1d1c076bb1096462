#include "core/noise_filter.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include "core/app_info.h"
#include "core/daemon.h"

namespace core {
namespace {

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void pass_lines(int from, int to) {
  // A destination that went away must not end the process: its writes fail with EPIPE and
  // the pipe goes on being drained, so the frameworks never block on a full one.
  sigset_t pipe_only;
  sigemptyset(&pipe_only);
  sigaddset(&pipe_only, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe_only, nullptr);
  std::string pending;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::size_t end;
    while ((end = pending.find('\n')) != std::string::npos) {
      std::string line = pending.substr(0, end + 1);
      pending.erase(0, end + 1);
      if (line.find(QUIET) == std::string::npos) write_all(to, line);
    }
  }
  if (!pending.empty() && pending.find(QUIET) == std::string::npos) write_all(to, pending);
  ::close(from);
}

}  // namespace

int filter_noise(int fd) {
  int saved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (saved < 0) throw std::system_error(errno, std::generic_category(), "saving the error stream");
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    int err = errno;
    ::close(saved);
    throw std::system_error(err, std::generic_category(), "making the noise filter's pipe");
  }
  ::dup2(ends[1], fd);
  ::close(ends[1]);
  int read_end = ends[0];
  start_daemon("kelbrin_noise", [read_end, saved] { pass_lines(read_end, saved); });
  return saved;
}

}  // namespace core
