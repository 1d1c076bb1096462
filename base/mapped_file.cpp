#include "base/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <cerrno>
#include <system_error>

#include "base/unique_fd.h"

namespace base {
namespace {

[[noreturn]] void throw_mapping_error(int err, const std::filesystem::path& p) {
  throw std::system_error(err, std::generic_category(), "cannot map " + p.string());
}

}  // namespace

MappedFile::MappedFile(const std::filesystem::path& p) {
  Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) throw_mapping_error(errno, p);
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) throw_mapping_error(errno, p);
  if (!S_ISREG(st.st_mode)) throw_mapping_error(EINVAL, p);
  if (st.st_size == 0) return;  // nothing to map, and mmap refuses a length of 0
  void* at = ::mmap(nullptr, std::size_t(st.st_size), PROT_READ, MAP_SHARED, fd.get(), 0);
  if (at == MAP_FAILED) throw_mapping_error(errno, p);
  data_ = static_cast<const char*>(at);
  size_ = std::size_t(st.st_size);
}

MappedFile::~MappedFile() {
  if (data_) ::munmap(const_cast<char*>(data_), size_);
}

}  // namespace base
