#pragma once
// The log that stands in for standard output and error: a text file opened for appending,
// line-buffered. A write that finds the file past its cap first moves it to "<path>.old"
// (replacing the older generation) and starts a new empty file, so at most twice the cap lies
// on disk. Several threads may write at once.
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string_view>

#include "core/app_info.h"

namespace core {

class CappedLog {
 public:
  explicit CappedLog(std::filesystem::path path, std::size_t cap = LOG_CAP);
  ~CappedLog();
  CappedLog(const CappedLog&) = delete;
  CappedLog& operator=(const CappedLog&) = delete;

  // The number of bytes given. Never throws: a roll-over that cannot open a new file goes on
  // writing to the file it has.
  std::size_t write(std::string_view text) noexcept;
  void flush();
  int fileno() const;
  const std::filesystem::path& path() const { return path_; }
  std::size_t cap() const { return cap_; }

 private:
  void open();

  std::filesystem::path path_;
  std::size_t cap_;
  mutable std::mutex lock_;
  std::FILE* file_ = nullptr;
};

// Makes the C streams stdout and stderr write through the log.
void send_standard_streams_to(CappedLog& log);

}  // namespace core
