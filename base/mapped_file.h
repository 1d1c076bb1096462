#pragma once
// A whole file mapped read-only: its pages are read from the file as they are first touched and
// shared with every other process that maps it, so a large table made once costs neither the
// time to read it whole nor memory of each process's own.
#include <cstddef>
#include <filesystem>
#include <string_view>

namespace base {

class MappedFile {
 public:
  // Throws std::system_error when the file cannot be opened or mapped.
  explicit MappedFile(const std::filesystem::path& p);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The file's bytes as mapped; empty for an empty file.
  std::string_view bytes() const { return {data_, size_}; }

 private:
  const char* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace base
