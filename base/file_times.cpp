#include "base/file_times.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace base::files {
namespace {

double epoch_of(const struct statx_timestamp& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

std::optional<double> modified_time(const std::filesystem::path& p) {
  struct statx st {};
  if (::statx(AT_FDCWD, p.c_str(), 0, STATX_MTIME, &st) != 0 || !(st.stx_mask & STATX_MTIME)) return std::nullopt;
  return epoch_of(st.stx_mtime);
}

std::optional<double> creation_time(const std::filesystem::path& p) {
  struct statx st {};
  if (::statx(AT_FDCWD, p.c_str(), 0, STATX_BTIME | STATX_CTIME, &st) != 0) return std::nullopt;
  return epoch_of((st.stx_mask & STATX_BTIME) ? st.stx_btime : st.stx_ctime);
}

}  // namespace base::files
