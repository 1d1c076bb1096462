#pragma once
// The macOS back end: the one object through which the core reaches the Mac. It holds the
// roles, each built on the services of its own modules (mac/backend_roles.h).
#include <memory>

#include "core/backend.h"

namespace mac {

class Interface;
class Overlays;

class MacBackend : public core::Backend {
 public:
  // The program's interface, which implements the windows role; handed over once at start-up.
  void set_interface(std::shared_ptr<Interface> interface);
  Interface& interface() const;
  // The overlays: the Mac's fixes menus from the start, and the program's overlays, which add
  // the interface's pop-ups to them, once start-up hands those over.
  void set_overlays(std::shared_ptr<Overlays> overlays);
  // The overlays held, for the key filter on the listener's thread.
  std::shared_ptr<Overlays> mac_overlays() const;

 private:
  friend std::shared_ptr<MacBackend> load_backend();
  MacBackend();

  std::shared_ptr<Interface> interface_;
  std::shared_ptr<Overlays> overlays_;
};

// Loading the module: the process's one back end, made at the first call (no thread, timer or
// window starts, nothing is shown or written) and the same object after. Start-up hands it to
// the core, whose backend() then gives it.
std::shared_ptr<MacBackend> load_backend();

}  // namespace mac
