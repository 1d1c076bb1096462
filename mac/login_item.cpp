#include "mac/login_item.h"

#include <system_error>

#include "base/files.h"
#include "base/log.h"
#include "core/app_info.h"
#include "platform/system/bundle.h"
#include "platform/system/service_management.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
namespace sm = platform::service_management;

constexpr const char* LABEL = "com.kelbrin";

std::string xml_escaped(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return out;
}

// The command line that starts this program unbundled: its executable's real path (a link
// to it may be gone or point elsewhere by the next login).
std::string launch_agent_plist() {
  std::error_code ec;
  fs::path executable = fs::weakly_canonical(platform::main_bundle_executable_path(), ec);
  if (ec) executable = platform::main_bundle_executable_path();
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n"
         "<dict>\n"
         "\t<key>Label</key>\n"
         "\t<string>" + std::string(LABEL) + "</string>\n"
         "\t<key>ProgramArguments</key>\n"
         "\t<array>\n"
         "\t\t<string>" + xml_escaped(executable.string()) + "</string>\n"
         "\t</array>\n"
         "\t<key>RunAtLoad</key>\n"
         "\t<true/>\n"
         "</dict>\n"
         "</plist>\n";
}

}  // namespace

fs::path LAUNCH_AGENT() {
  return base::files::home() / "Library" / "LaunchAgents" / "com.kelbrin.plist";
}

bool packaged() { return core::in_bundle(platform::main_bundle_executable_path()); }

bool launches_at_login() {
  if (packaged() && sm::AppService::mainAppService().status() == sm::Status::enabled) return true;
  return base::files::exists(LAUNCH_AGENT());
}

void set_launch_at_login(bool on) {
  std::error_code ec;
  fs::remove(LAUNCH_AGENT(), ec);
  if (packaged()) {
    try {
      auto service = sm::AppService::mainAppService();
      if (on)
        service.registerAndReturnError();
      else
        service.unregisterAndReturnError();
    } catch (const std::exception&) {
      // Settings shows what launches_at_login says each time it opens.
    }
    return;
  }
  if (!on) return;
  try {
    base::files::make_dirs(LAUNCH_AGENT().parent_path());
    base::files::write_atomic(LAUNCH_AGENT(), launch_agent_plist(), 0644);
  } catch (const std::exception& e) {
    base::log::failed("Could not write the LaunchAgent", e);
  }
}

}  // namespace mac
