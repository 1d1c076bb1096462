#include "mac/backend.h"

#include <fmt/format.h>

#include <stdexcept>

#include "mac/backend_roles.h"
#include "mac/chat_readers.h"
#include "mac/device_state.h"
#include "mac/dictation_feedback.h"
#include "mac/focused_field.h"
#include "mac/front_chat.h"
#include "mac/input_sources.h"
#include "mac/interface.h"
#include "mac/key_filter.h"
#include "mac/key_listener.h"
#include "mac/notifications.h"
#include "mac/page_text.h"
#include "mac/permissions.h"
#include "mac/recent_documents.h"
#include "mac/recent_events.h"
#include "mac/screen_text.h"
#include "mac/shortcuts.h"
#include "mac/speech.h"
#include "mac/spelling.h"
#include "mac/system_feeds.h"
#include "platform/desktop/accessibility.h"

namespace mac {

using core::Op;

NotAvailable::NotAvailable(std::string_view operation)
    : core::BackendLoadError(
          fmt::format("The macOS back end has no {} on this Mac yet", operation)) {}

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
  set_overlays(overlays_role());
}

bool MacBackend::offers_itself(Op op) const {
  static const std::set<Op> optional_offered{
  };
  return core::op_info(op).kind == core::OpKind::required || optional_offered.count(op) > 0;
}

void MacBackend::set_interface(std::shared_ptr<Interface> interface) {
  interface_ = interface;
  set_windows(std::move(interface));
}

Interface& MacBackend::interface() const {
  static Interface none;
  return interface_ ? *interface_ : none;
}

void MacBackend::set_overlays(std::shared_ptr<Overlays> overlays) {
  overlays_ = overlays;
  core::Backend::set_overlays(std::move(overlays));
}

std::shared_ptr<Overlays> MacBackend::mac_overlays() const { return overlays_; }

}  // namespace mac
