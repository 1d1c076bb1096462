#include "platform/security/keychain.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <string_view>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "platform/security/keychain_secret_service.h"
#include "platform/system/sim_dir.h"

namespace platform::keychain {
namespace {

namespace fs = std::filesystem;

// The file store: {"genericPasswords": [{"service", "account", "password"}, ...]} in the
// order the items were added. Every change reads, edits and rewrites it under an advisory
// lock, so two processes never lose each other's items.
namespace file_store {

fs::path store_path() { return sim_dir() / "keychain.json"; }

// Holds the store's lock file (beside the store) for a whole read-edit-write.
base::files::FileLock lock_store() {
  base::files::make_private_dir(sim_dir());
  return base::files::FileLock(sim_dir() / "keychain.lock");
}

std::vector<GenericPassword> read_items() {
  std::vector<GenericPassword> items;
  auto text = base::files::read(store_path());
  if (!text) return items;
  auto json = base::try_parse_json(*text);
  if (!json || !json->is_object()) return items;
  auto list = json->find("genericPasswords");
  if (list == json->end() || !list->is_array()) return items;
  for (const auto& entry : *list) {
    if (!entry.is_object()) continue;
    auto text_of = [&](const char* key) { return entry.value(key, std::string()); };
    items.push_back({text_of("service"), text_of("account"), text_of("password")});
  }
  return items;
}

void write_items(const std::vector<GenericPassword>& items) {
  base::Json list = base::Json::array();
  for (const auto& item : items)
    list.push_back({{"service", item.service}, {"account", item.account},
                    {"password", item.password}});
  base::files::write_atomic(store_path(), base::dump(base::Json{{"genericPasswords", list}}),
                            0600);
}

bool matches(const GenericPassword& item, const std::string& service,
             const std::optional<std::string>& account) {
  return item.service == service && (!account || item.account == *account);
}

// Runs an edit of the items under the lock; a store that cannot be written is a failure.
template <class Edit>
Status edit(Edit change) {
  try {
    auto held = lock_store();
    auto items = read_items();
    Status status = change(items);
    if (status == Status::success) write_items(items);
    return status;
  } catch (const std::exception&) {
    return Status::failed;
  }
}

Status add(const GenericPassword& item) {
  return edit([&](std::vector<GenericPassword>& items) {
    for (const auto& have : items)
      if (matches(have, item.service, item.account)) return Status::duplicate;
    items.push_back(item);
    return Status::success;
  });
}

Status update(const std::string& service, const std::string& account,
              const std::string& password) {
  return edit([&](std::vector<GenericPassword>& items) {
    for (auto& have : items)
      if (matches(have, service, account)) {
        have.password = password;
        return Status::success;
      }
    return Status::not_found;
  });
}

std::optional<GenericPassword> find(const std::string& service,
                                    const std::optional<std::string>& account) {
  try {
    auto held = lock_store();
    for (auto& item : read_items())
      if (matches(item, service, account)) return item;
  } catch (const std::exception&) {
  }
  return std::nullopt;
}

Status remove(const std::string& service, const std::optional<std::string>& account) {
  return edit([&](std::vector<GenericPassword>& items) {
    auto gone = std::erase_if(items, [&](const auto& item) { return matches(item, service, account); });
    return gone > 0 ? Status::success : Status::not_found;
  });
}

}  // namespace file_store

bool use_secret_service() {
  const char* chosen = std::getenv("KELBRIN_KEYCHAIN");
  std::string_view choice = chosen != nullptr ? chosen : "";
  if (choice == "secret-service") return true;
  if (choice == "file") return false;
  // Asked once: the session's keyring does not come and go while the program runs.
  static const bool session_has_one = secret_service::available();
  if (!session_has_one) {
    static std::once_flag told;
    std::call_once(told, [] {
      base::log::line("Keychain: this session has no Secret Service; passwords are kept in " +
                      file_store::store_path().string() + ", readable by this user only");
    });
  }
  return session_has_one;
}

}  // namespace

Status add(const GenericPassword& item) {
  return use_secret_service() ? secret_service::add(item) : file_store::add(item);
}

Status update(const std::string& service, const std::string& account,
              const std::string& password) {
  return use_secret_service() ? secret_service::update(service, account, password)
                              : file_store::update(service, account, password);
}

std::optional<GenericPassword> find(const std::string& service,
                                    const std::optional<std::string>& account) {
  return use_secret_service() ? secret_service::find(service, account)
                              : file_store::find(service, account);
}

Status remove(const std::string& service, const std::optional<std::string>& account) {
  return use_secret_service() ? secret_service::remove(service, account)
                              : file_store::remove(service, account);
}

}  // namespace platform::keychain
