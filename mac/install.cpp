#include "mac/install.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "base/log.h"
#include "mac/dispatch.h"
#include "mac/interface.h"
#include "mac/login_item.h"
#include "platform/system/bundle.h"
#include "platform/system/file_manager.h"
#include "platform/system/process_end.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

namespace fm = platform::file_manager;

constexpr std::string_view DISK_IMAGES = "/Volumes/";
constexpr const char* TARGET = "/Applications/Orvessa.app";
// Where the new copy is made whole before it takes the installed one's place.
constexpr const char* INCOMING = "/Applications/.Orvessa.app.incoming";
constexpr const char* INSTALLED[] = {"/Applications/Orvessa.app", "/Applications/Quillane.app",
                                     "/Applications/Kelbrin.app"};

// Starts the application at `bundle` as a new copy and ends this one at once.
[[noreturn]] void reopen_as(const std::string& bundle, std::vector<std::string> args = {}) {
  std::vector<std::string> open{"-n", bundle};
  if (!args.empty()) {
    open.push_back("--args");
    open.insert(open.end(), args.begin(), args.end());
  }
  platform::run_program("/usr/bin/open", open);
  platform::end_process_now(0);
}

void remove_tree(const std::string& path) { platform::run_program("/bin/rm", {"-rf", path}); }

}  // namespace

void rename_old_bundle() {
  if (!packaged()) return;
  const std::string bundle = platform::main_bundle_path();
  const std::filesystem::path path(bundle);
  const std::string name = path.filename().string();
  if (std::find(std::begin(OLD_APP_NAMES), std::end(OLD_APP_NAMES), name) ==
          std::end(OLD_APP_NAMES) ||
      bundle.starts_with(DISK_IMAGES))
    return;
  const std::string target = (path.parent_path() / APP_NAME).string();
  if (fm::file_exists(target)) return;
  try {
    fm::move_item(bundle, target);
  } catch (const std::exception& e) {
    base::log::line("Could not rename " + bundle + " to Orvessa.app: " + e.what());
    return;
  }
  // The renamed bundle keeps its identifier and signing team, so its permissions stay.
  reopen_as(target, {"--renamed"});
}

void after_rename() {
  auto args = platform::process_arguments();
  bool renamed = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--renamed") !=
                 args.end();
  if (!renamed || !packaged() || !launches_at_login()) return;
  // The login item still names the old path: registering again names the new one.
  set_launch_at_login(false);
  set_launch_at_login(true);
}

void offer_install() {
  if (!packaged()) return;
  const std::string bundle = platform::main_bundle_path();
  if (!bundle.starts_with(DISK_IMAGES)) return;
  if (!_ask(tr("Move Orvessa to Applications?"),
                    tr("It is running from the disk image. Moved to Applications, it can "
                           "start at login and keeps its permissions."),
                    {tr("Move to Applications"), tr("Not Now")}))
    return;
  // Every path goes to its program as an argument of its own, never through a shell.
  remove_tree(INCOMING);
  if (!platform::run_program("/usr/bin/ditto", {bundle, INCOMING}).ok()) {
    remove_tree(INCOMING);
    base::log::line("Could not copy Orvessa to /Applications, running from the disk image");
    return;
  }
  for (const char* installed : INSTALLED) {
    platform::run_program("/usr/bin/pkill", {"-f", std::string(installed) + "/Contents/MacOS/"});
    remove_tree(installed);
  }
  try {
    fm::move_item(INCOMING, TARGET);
  } catch (const std::exception& e) {
    base::log::failed("Putting the new copy in place as " + std::string(TARGET), e);
    remove_tree(INCOMING);
    base::log::line("Could not copy Orvessa to /Applications, running from the disk image");
    return;
  }
  reopen_as(TARGET);
}

}  // namespace mac
