#pragma once
// A private temporary folder that lives as long as the object.
#include <filesystem>
#include <string_view>

namespace base::files {

// A folder of create_private_temp_dir that is removed, with everything in it, when the object
// ends: on every way out, errors included.
class TemporaryFolder {
 public:
  TemporaryFolder(const std::filesystem::path& dir, std::string_view prefix);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace base::files
