#include "testing/temp_home.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace testing {

TempHome::TempHome() {
  if (const char* h = std::getenv("HOME")) old_home_ = h;
  std::string pattern = (std::filesystem::temp_directory_path() / "orvessa-home-XXXXXX").string();
  if (!mkdtemp(pattern.data()))
    throw std::system_error(errno, std::generic_category(), "making a temporary home");
  path_ = std::filesystem::canonical(pattern);
  setenv("HOME", path_.c_str(), 1);
}

TempHome::~TempHome() {
  if (old_home_)
    setenv("HOME", old_home_->c_str(), 1);
  else
    unsetenv("HOME");
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> set_aside_contents(const std::filesystem::path& p) {
  std::vector<std::string> contents;
  const std::string prefix = p.filename().string() + ".unreadable-";
  for (const auto& entry : std::filesystem::directory_iterator(p.parent_path())) {
    if (!entry.path().filename().string().starts_with(prefix)) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    contents.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return contents;
}

}  // namespace testing
