#pragma once
// The main program's side of the line protocol inside the test's own process: the lines the
// helper reads are written ahead into one pipe, the lines it writes are read back from another
// without waiting. Standard input and output are given back when the pipes go.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "vimbry/input.h"
#include "vimbry/output.h"

namespace vimbry {

class LinePipes {
 public:
  LinePipes() {
    // Only the test's reading end waits for nothing: the helper's writes stay whole.
    if (pipe2(toHelper_, O_CLOEXEC) != 0 || pipe2(fromHelper_, O_CLOEXEC) != 0 ||
        fcntl(fromHelper_[0], F_SETFL, O_NONBLOCK) != 0) {
      int error = errno;
      closeAll();
      throw std::system_error(error, std::generic_category(), "pipe2");
    }
    setInputFd(toHelper_[0]);
    setOutputFd(fromHelper_[1]);
  }
  ~LinePipes() {
    setInputFd(-1);
    setOutputFd(-1);
    closeAll();
  }
  LinePipes(const LinePipes&) = delete;
  LinePipes& operator=(const LinePipes&) = delete;

  // Bytes the helper will read, written ahead of the question they answer.
  void give(std::string_view bytes) {
    ASSERT_EQ(write(toHelper_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The helper's next read after what was given finds the end of its input.
  void endInput() {
    close(toHelper_[1]);
    toHelper_[1] = -1;
  }
  // Everything the helper wrote since the last look.
  std::string written() {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fromHelper_[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }

 private:
  void closeAll() {
    for (int* fd : {&toHelper_[0], &toHelper_[1], &fromHelper_[0], &fromHelper_[1]}) {
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
  }

  int toHelper_[2]{-1, -1};
  int fromHelper_[2]{-1, -1};
};

}  // namespace vimbry
