#include "build_paths.h"
#include "base/resources.h"

#include <cstdlib>
#include <system_error>

namespace base {

std::filesystem::path resources_dir() {
  namespace fs = std::filesystem;
  if (const char* env = std::getenv("KELBRIN_RESOURCES"); env && *env) return fs::path(env);
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path beside = exe.parent_path() / "resources";
    if (fs::is_directory(beside, ec)) return beside;
  }
  return fs::path(ORVESSA_SOURCE_DIR) / "resources";
}

std::filesystem::path built_resource(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path delivered = resources_dir() / name;
  std::error_code ec;
  if (fs::exists(delivered, ec)) return delivered;
  return fs::path(ORVESSA_BINARY_DIR) / "resources" / name;
}

}  // namespace base
