#include "testing/temp_home.h"

#include <cstdlib>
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

}  // namespace testing
