#include "mac/install.h"

#include <cstdlib>
#include <filesystem>

#include "base/log.h"
#include "base/process.h"
#include "core/app_info.h"
#include "mac/dispatch.h"
#include "platform/system_programs.h"
#include "mac/ui_hooks.h"

namespace mac {
namespace {

constexpr const char* TARGET = "/Applications/Orvessa.app";
constexpr const char* OLD_COPIES[] = {"/Applications/Orvessa.app", "/Applications/Quillane.app",
                                      "/Applications/Kelbrin.app"};

}  // namespace

void offer_install() {
  auto executable = core::own_executable();
  if (!core::in_bundle(executable)) return;
  auto bundle = executable.parent_path().parent_path().parent_path();
  if (bundle.string().rfind("/Volumes/", 0) != 0) return;
  if (!detail::_ask(tr("Move Orvessa to Applications?"),
                    tr("It is running from the disk image. Moved to Applications, it can "
                           "start at login and keeps its permissions."),
                    {tr("Move to Applications"), tr("Not Now")}))
    return;
  for (const char* old : OLD_COPIES) {
    platform::run_program("/usr/bin/pkill", {"-f", std::string(old) + "/Contents/MacOS/"});
    platform::run_program("/bin/rm", {"-rf", old});
  }
  if (!platform::run_program("/usr/bin/ditto", {bundle.string(), TARGET}).ok()) {
    base::log::line("Could not copy Orvessa to /Applications, running from the disk image");
    return;
  }
  platform::run_program("/usr/bin/open", {"-n", TARGET});
  std::_Exit(0);
}

}  // namespace mac
