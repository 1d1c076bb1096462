#include "base/temporary_folder.h"

#include <system_error>

#include "base/files.h"

namespace base::files {

TemporaryFolder::TemporaryFolder(const std::filesystem::path& dir, std::string_view prefix)
    : path_(create_private_temp_dir(dir, prefix)) {}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace base::files
