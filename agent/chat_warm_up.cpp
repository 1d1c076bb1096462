#include "agent/chat_warm_up.h"

#include <exception>

#include "agent/apple_helper.h"
#include "agent/python_sandbox.h"
#include "agent/session_key.h"
#include "base/log.h"
#include "core/daemon.h"

namespace agent {

void warm_up_chat() {
  // The sandbox's trial is the longest of the three: it runs beside the other two, so that a
  // turn sent meanwhile finds it under way (and offers no scripts yet) rather than starting
  // one of its own and waiting on it.
  core::start_daemon("kelbrin_python_trial", [] { python_offered(); });
  try {
    keep_session_key();
    apple_tools();
  } catch (const std::exception& e) {
    base::log::failed("Preparing the chat", e);
  }
}

}  // namespace agent
