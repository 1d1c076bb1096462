#include "platform/system/account.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <mutex>
#include <vector>

namespace platform {
namespace {

std::mutex full_name_lock;
std::string full_name_set;

// The account's name and comment from the account database; none when it has no entry.
struct Account {
  std::string name, comment;
};
std::optional<Account> account() {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
      !found->pw_name)
    return std::nullopt;
  return Account{found->pw_name, found->pw_gecos ? found->pw_gecos : ""};
}

}  // namespace

std::string user_name() {
  if (auto a = account()) return a->name;
  const char* user = std::getenv("USER");
  return user ? user : "";
}

std::string full_user_name() {
  {
    std::lock_guard lock(full_name_lock);
    if (!full_name_set.empty()) return full_name_set;
  }
  auto a = account();
  if (a) {
    std::string full = a->comment.substr(0, a->comment.find(','));
    if (!full.empty()) return full;
  }
  return user_name();
}

namespace sim {
void set_full_user_name(const std::string& name) {
  std::lock_guard lock(full_name_lock);
  full_name_set = name;
}
void reset_account() { set_full_user_name(""); }
}  // namespace sim

}  // namespace platform
