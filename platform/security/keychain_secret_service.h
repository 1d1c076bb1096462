#pragma once
// The keychain kept in the session's Secret Service through libsecret. Only platform/keychain
// calls it; glib stays behind this header.
#include <optional>
#include <string>

#include "platform/security/keychain.h"

namespace platform::keychain::secret_service {

// Whether the session bus has a Secret Service running now.
bool available();

Status add(const GenericPassword& item);
Status update(const std::string& service, const std::string& account,
              const std::string& password);
std::optional<GenericPassword> find(const std::string& service,
                                    const std::optional<std::string>& account);
Status remove(const std::string& service, const std::optional<std::string>& account);

}  // namespace platform::keychain::secret_service
