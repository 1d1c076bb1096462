#include "core/capped_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace core {
namespace {

// The log file opened for appending and line-buffered, or null with errno set.
std::FILE* open_file(const std::filesystem::path& path) {
  int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "a");
  if (!file) {
    int err = errno;
    ::close(fd);
    errno = err;
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IOLBF, BUFSIZ);
  return file;
}

}  // namespace

CappedLog::CappedLog(std::filesystem::path path, std::size_t cap)
    : path_(std::move(path)), cap_(cap) {
  open();
}

CappedLog::~CappedLog() {
  if (file_) std::fclose(file_);
}

void CappedLog::open() {
  std::FILE* fresh = open_file(path_);
  if (!fresh) throw std::system_error(errno, std::generic_category(), "opening " + path_.string());
  file_ = fresh;
}

std::size_t CappedLog::write(std::string_view text) noexcept {
  std::lock_guard guard(lock_);
  // The size on disk, not the stream's position: a file opened for appending starts at its end.
  std::fflush(file_);
  struct stat st {};
  if (::fstat(::fileno(file_), &st) == 0 && static_cast<std::size_t>(st.st_size) > cap_) {
    std::error_code ignored;
    std::filesystem::rename(path_, path_.string() + ".old", ignored);
    // A new file that cannot be opened (no descriptor left, a full disk) leaves the lines
    // going to the file already open, whatever its name now.
    if (std::FILE* fresh = open_file(path_)) {
      std::fclose(file_);
      file_ = fresh;
    }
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
  // Nothing may unwind through the C library's stream code: write never throws.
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
