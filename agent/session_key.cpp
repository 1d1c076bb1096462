#include "agent/session_key.h"

#include <mutex>
#include <optional>

#include "agent/transport.h"
#include "core/application.h"
#include "core/backend.h"

namespace agent {
namespace {

struct KeptKey {
  std::mutex mu;
  bool kept_for_session = false;  // the launch asked for it to be kept
  std::optional<std::string> key;
};

KeptKey& kept_key() {
  static KeptKey* kept = new KeptKey;  // daemon threads may still read it as the program ends
  return *kept;
}

}  // namespace

std::string session_key() {
  KeptKey& k = kept_key();
  {
    std::lock_guard lock(k.mu);
    if (k.key) return *k.key;
    if (!k.kept_for_session) return core::backend().application().load_api_key();
  }
  std::string key = core::backend().application().load_api_key();
  std::lock_guard lock(k.mu);
  if (!key.empty()) k.key = key;
  return key;
}

void keep_session_key() {
  {
    std::lock_guard lock(kept_key().mu);
    kept_key().kept_for_session = true;
    kept_key().key.reset();
  }
  session_key();
}

void forget_session_key() {
  std::lock_guard lock(kept_key().mu);
  kept_key().key.reset();
}

void forget_session_key_if_refused(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const HttpStatusError& e) {
    if (e.status == 401 || e.status == 403) forget_session_key();
  } catch (...) {
  }
}

void _stop_keeping_session_key() {
  std::lock_guard lock(kept_key().mu);
  kept_key().kept_for_session = false;
  kept_key().key.reset();
}
}  // namespace agent
