#include "mac/dispatch.h"

#include <cxxabi.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <typeinfo>

#include "base/log.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"

namespace mac {
namespace {

std::string kind_of(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string kind = status == 0 && name ? name : type.name();
  std::free(name);
  return kind;
}

// An error escaping into the run loop would end the application: every queued call runs
// inside this guard.
void guarded(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const std::exception& e) {
    base::log::line("Error on the main thread: " + kind_of(typeid(e)) + ": " + e.what());
  } catch (...) {
    auto* type = abi::__cxa_current_exception_type();
    base::log::line("Error on the main thread: " + (type ? kind_of(*type) : "unknown error"));
  }
}

}  // namespace

void _on_main(std::function<void()> fn, bool modal) {
  // Never through a main dispatch queue: a modal dialog started from one of its blocks would
  // hold every later block back until the dialog closes.
  unsigned modes = modal ? (platform::DefaultRunLoopMode | platform::ModalPanelRunLoopMode)
                         : platform::RunLoopCommonModes;
  platform::main_run_loop().perform([fn = std::move(fn)] { guarded(fn); }, modes);
}

bool _ask(const std::string& title, const std::string& text,
          const std::vector<std::string>& buttons, std::shared_ptr<platform::View> accessory) {
  platform::workspace::activate(::getpid(), true);
  platform::Alert alert{title, text, buttons, std::move(accessory)};
  return platform::run_modal_alert(alert) == 0;
}

}  // namespace mac
