#include "mac/api_key.h"

#include "base/text.h"
#include "platform/security/keychain.h"
#include "platform/system/account.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

base::ProcessResult security(const std::vector<std::string>& args) {
  return platform::run_program("/usr/bin/security", args);
}

}  // namespace

std::string load_api_key() {
  auto found = security({"find-generic-password", "-s", std::string(KEYCHAIN_SERVICE), "-w"});
  if (found.exit_code != 0 || found.timed_out) return "";
  return base::text::strip(found.out);
}

void save_api_key(const std::string& key) {
  const std::string service(KEYCHAIN_SERVICE);
  security({"delete-generic-password", "-s", service});
  if (key.empty()) return;
  namespace keychain = platform::keychain;
  const std::string account = platform::user_name();
  if (keychain::add({service, account, key}) == keychain::Status::duplicate)
    keychain::update(service, account, key);
}

}  // namespace mac
