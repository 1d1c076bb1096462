#include "mac/backend_roles.h"

#include <optional>
#include <type_traits>

#include "core/application.h"
#include "mac/api_key.h"
#include "mac/install.h"
#include "mac/permission_panel.h"
#include "mac/permission_requests.h"
#include "mac/permissions.h"
#include "mac/single_instance.h"
#include "mac/tray.h"
#include "platform/desktop/run_loop.h"

namespace mac {
namespace {

// The start-up checks run on the main thread before the application's run loop starts: there
// they take the loop for themselves, so that their alerts run modally on it.
template <class F>
auto on_main_before_run(F check) {
  auto& loop = platform::main_run_loop();
  if (loop.running() || loop.is_main_thread()) return check();
  if constexpr (std::is_void_v<decltype(check())>) {
    loop.perform(check);
    loop.run_pending();
  } else {
    std::optional<decltype(check())> result;
    loop.perform([&] { result = check(); });
    loop.run_pending();
    return result.value();
  }
}

class MacApplication : public core::Application {
 public:
  bool is_input_control_enabled() override { return mac::is_input_control_enabled(); }
  void request_permission() override { mac::request_permission(); }
  void rename_old_bundle() override { mac::rename_old_bundle(); }
  void after_rename() override { mac::after_rename(); }
  void offer_install() override { on_main_before_run(mac::offer_install); }
  bool single_instance() override { return on_main_before_run(mac::single_instance); }
  std::string load_api_key() override { return mac::load_api_key(); }
  core::TextMap permissions() override { return mac::permissions(); }
  std::string enable_permission(const std::string& name, const std::string& said) override {
    return mac::enable_permission(name, said);
  }
  bool full_disk_access() override { return mac::full_disk_access(); }
  void apple_off() override { mac::apple_off(); }
  void set_status(const std::optional<std::string>& text) override { mac::set_status(text); }
};

}  // namespace

std::shared_ptr<core::Application> application_role() {
  return std::make_shared<MacApplication>();
}

}  // namespace mac
