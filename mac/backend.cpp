#include "mac/backend.h"

#include "mac/backend_roles.h"
#include "mac/interface.h"
#include "mac/overlays_role.h"

namespace mac {

std::shared_ptr<MacBackend> load_backend() {
  // Kept for the life of the process: threads the back end starts may still use it at exit.
  static auto* kept = new std::shared_ptr<MacBackend>(new MacBackend);
  return *kept;
}

MacBackend::MacBackend() {
  set_application(application_role());
  set_field(field_role());
  set_gathering(gathering_role());
  set_chat_data(chat_data_role());
  set_notices(notices_role());
  set_spelling(spelling_role());
  set_keys(keys_role());
  set_listeners(listeners_role());
  set_overlays(std::make_shared<Overlays>());
}

void MacBackend::set_interface(std::shared_ptr<Interface> interface) {
  interface_ = interface;
  set_windows(std::move(interface));
}

Interface& MacBackend::interface() const {
  // Never destroyed: a detached thread may still ask for it while statics are torn down at exit.
  static Interface* none = new Interface;
  return interface_ ? *interface_ : *none;
}

void MacBackend::set_overlays(std::shared_ptr<Overlays> overlays) {
  overlays_ = overlays;
  core::Backend::set_overlays(std::move(overlays));
}

std::shared_ptr<Overlays> MacBackend::mac_overlays() const { return overlays_; }

}  // namespace mac
