#include "core/entry.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <mutex>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "core/app_info.h"
#include "core/application.h"
#include "core/capped_log.h"
#include "core/console.h"
#include "core/controller.h"
#include "core/daemon.h"
#include "core/noise_filter.h"
#include "core/python_runner.h"
#include "core/set_aside_notice.h"
#include "core/settings.h"
#include "core/windows.h"

namespace core {
namespace {

bool has_arg(const std::vector<std::string>& args, std::string_view flag) {
  return std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), flag) != args.end();
}

// The log lives as long as the process, whatever writes to it, and is never destroyed: the
// standard streams write into it until the C library's last flush, which comes after static
// destructors, and daemon threads may still log then. A log that cannot be opened leaves the
// streams where they were: the program runs on without it.
bool log_to_capped_file() {
  static std::once_flag once;
  static CappedLog* log = nullptr;
  std::call_once(once, [] {
    std::filesystem::path path = LOG();
    try {
      base::files::make_dirs(path.parent_path(), 0700);
      log = new CappedLog(path);
    } catch (const std::exception& e) {
      base::log::failed("Opening the log " + path.string() + " failed", e);
      return;
    }
    send_standard_streams_to(*log);
  });
  return log != nullptr;
}

// The frameworks write to the error descriptor for the whole process: filtered once. Unless
// the capped log took it over, the program's own error stream bypasses the filter.
void install_noise_filter(bool own_stream_direct) {
  static std::once_flag once;
  std::call_once(once, [own_stream_direct] {
    int saved = filter_noise(STDERR_FILENO);
    if (!own_stream_direct) return;
    // The program's own error stream goes straight to the saved destination, line-buffered,
    // so a report written while the process ends is not lost in the pipe.
    if (std::FILE* direct = fdopen(saved, "w")) {
      std::setvbuf(direct, nullptr, _IOLBF, BUFSIZ);
      std::fflush(stderr);
      stderr = direct;
    }
  });
}

bool vendor_is_apple() {
  base::Json config = load_config();
  auto it = config.find("vendor");
  return it != config.end() && it->is_string() && it->get<std::string>() == "apple";
}

}  // namespace

// Every connection the process makes goes through base's HTTPS client, which verifies each
// certificate against the system's trust store and keeps connections alive per host, so
// steps one and two need nothing more here.
void load_core(const Services& services) { services.hook_new_rows(); }

int entry(const std::vector<std::string>& args, Startup startup) {
  load_core(startup.services);
  auto python = std::find(args.begin() + (args.empty() ? 0 : 1), args.end(), "--python");
  if (python != args.end()) return run_python({python + 1, args.end()});
  if (has_arg(args, "--embed")) {
    startup.services.serve_embeddings();
    return 0;
  }
  try {
    return main(startup);
  } catch (const BackendLoadError& e) {
    write_err(std::string(e.what()) + "\n");
    return 1;
  }
}

int main(Startup& startup) {
  if (startup.backend) set_backend(startup.backend);
  if (startup.take_streams) {
    bool logged = in_bundle(startup.executable) && log_to_capped_file();
    install_noise_filter(!logged);
  }
  write_out("\n" + banner(base::clock().time(), startup.services.product_version()) + "\n");

  Backend& b = backend();
  b.application().rename_old_bundle();
  b.application().after_rename();
  b.application().offer_install();
  if (!b.application().single_instance()) {
    say("Another Orvessa is running: this one quits.");
    return 0;
  }
  tell_files_set_aside();
  if (!TextControl::is_input_control_enabled()) b.application().request_permission();
  if (vendor_is_apple()) start_daemon("kelbrin_apple", startup.services.apple_available);
  start_daemon("kelbrin_chat_warm_up", startup.services.chat_warm_up);

  auto control = TextControl::create(startup.services, startup.features);
  control->start();
  say("Orvessa running.");
  b.windows().run_tray(*control);
  control->stop();
  return 0;
}

}  // namespace core
