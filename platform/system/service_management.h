#pragma once
// The Service Management framework's main-app login item (SMAppService.mainAppService): the
// application listed under Open at Login in System Settings.
//
// The simulated Mac keeps the item in sim_dir()/login_item.json, {"status": "enabled", "path":
// the bundle that registered it}, so a second process sees it; {"unavailable": true} makes registering and unregistering fail, as
// they do for an application the system will not let start at login.
#include <stdexcept>
#include <string>

namespace platform::service_management {

enum class Status { notRegistered, enabled, requiresApproval, notFound };

struct ServiceManagementError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class AppService {
 public:
  static AppService mainAppService();
  Status status() const;
  void registerAndReturnError();    // throws ServiceManagementError
  void unregisterAndReturnError();  // throws ServiceManagementError

 private:
  AppService() = default;
};

// Whether the framework offers the main-app login item at all (it came with macOS 13). The
// simulated Mac lacks it while login_item.json holds {"missing": true}.
bool available();

namespace sim {

// The service is missing altogether, as on a system before it came.
void set_login_item_service_missing(bool missing);

// Registering and unregistering fail while the login item is unavailable.
void set_login_item_available(bool available);

}  // namespace sim

}  // namespace platform::service_management
