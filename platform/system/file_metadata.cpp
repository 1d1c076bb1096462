#include "platform/system/file_metadata.h"

#include <sys/stat.h>

#include "base/file_times.h"

namespace platform {
namespace {

double seconds(const timespec& time) { return static_cast<double>(time.tv_sec) + time.tv_nsec / 1e9; }

std::optional<struct stat> status(const std::string& path) {
  struct stat found {};
  if (::stat(path.c_str(), &found) != 0) return std::nullopt;
  return found;
}

}  // namespace

std::optional<MetadataItem> MetadataItem::with_path(const std::string& path) {
  std::optional<struct stat> found = status(path);
  if (!found) return std::nullopt;
  return MetadataItem(seconds(found->st_atim), seconds(found->st_mtim));
}

std::optional<double> MetadataItem::date(std::string_view attribute) const {
  if (attribute == kMDItemLastUsedDate) return accessed_;
  if (attribute == kMDItemFSContentChangeDate) return modified_;
  return std::nullopt;
}

std::optional<double> content_modification_date(const std::string& path) {
  return base::files::modified_time(path);
}

}  // namespace platform
