#include "core/capped_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace core {

CappedLog::CappedLog(std::filesystem::path path, std::size_t cap)
    : path_(std::move(path)), cap_(cap) {
  open();
}

CappedLog::~CappedLog() {
  if (file_) std::fclose(file_);
}

void CappedLog::open() {
  int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "opening " + path_.string());
  file_ = fdopen(fd, "a");
  if (!file_) {
    int err = errno;
    ::close(fd);
    throw std::system_error(err, std::generic_category(), "opening " + path_.string());
  }
  std::setvbuf(file_, nullptr, _IOLBF, BUFSIZ);
}

std::size_t CappedLog::write(std::string_view text) {
  std::lock_guard guard(lock_);
  // The size on disk, not the stream's position: a file opened for appending starts at its end.
  std::fflush(file_);
  struct stat st {};
  if (::fstat(::fileno(file_), &st) == 0 && static_cast<std::size_t>(st.st_size) > cap_) {
    std::fclose(file_);
    file_ = nullptr;
    std::error_code ignored;
    std::filesystem::rename(path_, path_.string() + ".old", ignored);
    open();
  }
  std::fwrite(text.data(), 1, text.size(), file_);
  return text.size();
}

void CappedLog::flush() {
  std::lock_guard guard(lock_);
  std::fflush(file_);
}

int CappedLog::fileno() const {
  std::lock_guard guard(lock_);
  return ::fileno(file_);
}

void send_standard_streams_to(CappedLog& log) {
  cookie_io_functions_t io{};
  io.write = [](void* cookie, const char* buf, std::size_t size) -> ssize_t {
    return static_cast<ssize_t>(static_cast<CappedLog*>(cookie)->write({buf, size}));
  };
  for (std::FILE** stream : {&stdout, &stderr}) {
    std::FILE* f = fopencookie(&log, "w", io);
    if (!f) continue;
    std::setvbuf(f, nullptr, _IOLBF, BUFSIZ);
    std::fflush(*stream);
    *stream = f;
  }
}

}  // namespace core
