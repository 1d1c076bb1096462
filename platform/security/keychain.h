#pragma once
// The login keychain's generic passwords (Keychain Services: SecItemAdd, SecItemUpdate,
// SecItemCopyMatching, SecItemDelete), each named by its service and account. Called in
// process, so a password never travels on a command line; none is ever written to a log.
//
// The simulated Mac keeps one store shared by every process of the user (Orvessa, vimbry and
// the `security` stand-in): the session's Secret Service (the Linux desktop's keyring) when
// it has one, else the file keychain.json (0600) in the simulated Mac's folder (0700), which
// the log says once. $KELBRIN_KEYCHAIN chooses one of the two whatever the session has:
// "secret-service" or "file".
#include <optional>
#include <string>

namespace platform::keychain {

struct GenericPassword {
  std::string service;
  std::string account;
  std::string password;
  bool operator==(const GenericPassword&) const = default;
};

// The answer of an operation, as OSStatus tells them apart.
enum class Status {
  success,    // errSecSuccess
  not_found,  // errSecItemNotFound
  duplicate,  // errSecDuplicateItem
  failed,     // any other failure of the store (it could not be reached, read or written)
};

// A new item; `duplicate` when the service already has an item of that account.
Status add(const GenericPassword& item);
// The password of the item of that service and account; `not_found` when there is none.
Status update(const std::string& service, const std::string& account,
              const std::string& password);
// The first item of the service, of that account when one is given.
std::optional<GenericPassword> find(const std::string& service,
                                    const std::optional<std::string>& account = std::nullopt);
// Every item of the service (of that account when one is given); `not_found` when none was.
Status remove(const std::string& service,
              const std::optional<std::string>& account = std::nullopt);

}  // namespace platform::keychain
