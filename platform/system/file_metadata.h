#pragma once
// What the system knows of one file besides its bytes: Spotlight's metadata item
// (NSMetadataItem made from the file's URL) and the URL's content modification date
// (NSURLContentModificationDateKey). The simulated Mac's Spotlight keeps no index of its own:
// "kMDItemLastUsedDate" is the file's access time and "kMDItemFSContentChangeDate" its
// modification time, each followed through symbolic links as Spotlight follows the URL.
#include <optional>
#include <string>
#include <string_view>

namespace platform {

inline constexpr std::string_view kMDItemLastUsedDate = "kMDItemLastUsedDate";
inline constexpr std::string_view kMDItemFSContentChangeDate = "kMDItemFSContentChangeDate";

class MetadataItem {
 public:
  // initWithURL: none when nothing is at the path.
  static std::optional<MetadataItem> with_path(const std::string& path);

  // valueForAttribute: for a date attribute, in epoch seconds; none for an attribute the item
  // does not hold.
  std::optional<double> date(std::string_view attribute) const;

 private:
  MetadataItem(double accessed, double modified) : accessed_(accessed), modified_(modified) {}
  double accessed_;
  double modified_;
};

// resourceValuesForKeys: [.contentModificationDateKey], in epoch seconds; none when the file
// cannot be read.
std::optional<double> content_modification_date(const std::string& path);

}  // namespace platform
