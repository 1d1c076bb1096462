#pragma once
// The application role: the program's place on the Mac. The checks at start-up (an older copy,
// a disk image, a second copy), the permissions it holds or asks for, the model vendor's key
// in the keychain and the short text in the menu bar. Each default is what the core does
// without the operation.
#include <optional>
#include <string>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class Application : public BackendRole {
 public:
  // The process holds the Accessibility permission.
  virtual bool is_input_control_enabled() { missing(Op::is_input_control_enabled); }
  // Guides the user to grant Accessibility; on the Mac it never returns (the program restarts
  // once granted and ends when the user closes its panel).
  virtual void request_permission() { missing(Op::request_permission); }
  // A copy installed under an older bundle name is renamed and started again; may end the
  // process.
  virtual void rename_old_bundle() {}
  // Restores the login item after that rename.
  virtual void after_rename() {}
  // Run from a disk image, offers to move into Applications; may end the process.
  virtual void offer_install() { missing(Op::offer_install); }
  // False when another copy runs and this one must quit.
  virtual bool single_instance() { return true; }
  // The model vendor's API key from the keychain, "" for none.
  virtual std::string load_api_key() { missing(Op::load_api_key); }
  // Each permission's state by its name; without them no permission counts as granted.
  virtual TextMap permissions() { return {}; }
  // Asks for, opens the settings pane of, or switches one permission (with full_disk_access):
  // "switched", "asked", "opened" or "allowed".
  virtual std::string enable_permission(const std::string& /*name*/,
                                        const std::string& /*said*/ = "") {
    return {};
  }
  virtual bool full_disk_access() { return false; }
  // Tells the user once a launch that Apple Intelligence is off and where to turn it on.
  virtual void apple_off() {}
  // A short text in the menu bar (a spinner frame, a microphone); none restores the icon.
  virtual void set_status(const std::optional<std::string>& /*text*/) {
    missing(Op::set_status);
  }
};

}  // namespace core
