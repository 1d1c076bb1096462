#include "agent/pcc.h"

#include <filesystem>

#include "agent/acting_rules.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/http.h"
#include "base/json.h"
#include "core/debug_log.h"
#include "platform/system/local_ports.h"
#include "platform/system/system_programs.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

constexpr double HEALTH_WAIT = 2;
constexpr int START_CHECKS = 40;
constexpr double CHECK_PAUSE = 0.5;
constexpr std::uint64_t HEALTH_ROOM = 1 << 20;  // the most bytes of the server's health answer

constexpr BothLanguages START_TITLE{"Start Private Cloud Compute?",
                                    "להפעיל את Private Cloud Compute?"};
constexpr BothLanguages START_DETAILS{
    "It needs Apple's fm serve running in Terminal. Orvessa opens a Terminal window running:",
    "זה דורש ש-fm serve של אפל ירוץ ב-Terminal. Orvessa יפתח חלון Terminal שמריץ:"};
constexpr BothLanguages START_BUTTON{"Open Terminal", "פתח Terminal"};
constexpr std::string_view SERVE_COMMAND = "fm serve --port 1976";

// The command file goes into a new private folder of its own: the shared temporary folder
// may hold anything another account put there under that name.
fs::path write_command_file() {
  const fs::path folder = base::files::create_private_temp_dir(fs::temp_directory_path(), "kelbrin-fm-");
  const fs::path file = folder / "kelbrin_fm_serve.command";
  base::files::write_atomic(file, "#!/bin/zsh\nexec /usr/bin/" + std::string(SERVE_COMMAND) + "\n", 0700);
  return file;
}

}  // namespace

std::string PCC_URL() { return "http://127.0.0.1:" + std::to_string(platform::local_port(PCC_PORT)); }

const base::Regex& USE_PCC() {
  static const base::Regex pattern(R"re((?i)\buse pcc\b[\s:,.;\-]*)re");
  return pattern;
}

bool _pcc_up() {
  try {
    base::HttpRequest request;
    request.url = PCC_URL() + "/health";
    request.timeout = HEALTH_WAIT;
    request.connect_timeout = HEALTH_WAIT;
    request.max_body = HEALTH_ROOM;
    auto health = base::try_parse_json(base::http_request(request).body);
    if (!health || !health->is_object()) return false;
    auto models = health->find("models");
    if (models == health->end() || !models->is_array()) return false;
    for (const auto& model : *models) {
      if (!model.is_object()) continue;
      auto name = model.find("name");
      auto available = model.find("available");
      if (name != model.end() && *name == "pcc" && available != model.end() &&
          available->is_boolean() && available->get<bool>()) {
        return true;
      }
    }
    return false;
  } catch (const std::exception&) {
    return false;
  }
}

bool _start_pcc(const OnConfirm& confirm, bool hebrew) {
  if (!confirm) return false;
  core::ConfirmRequest asked;
  asked.title = START_TITLE.in(hebrew);
  asked.details = std::string(START_DETAILS.in(hebrew)) + "\n\n" + std::string(SERVE_COMMAND);
  asked.button = std::string(START_BUTTON.in(hebrew));
  asked.lang = hebrew ? "he" : "en";
  if (!said_yes(confirm(asked))) return false;
  try {
    const fs::path file = write_command_file();
    platform::run_program("/usr/bin/open", {"-a", "Terminal", file.string()});
  } catch (const std::exception& e) {
    core::debug("Opening fm serve failed", {e.what()});
    return false;
  }
  for (int check = 1; check <= START_CHECKS; ++check) {
    if (_pcc_up()) return true;
    if (check < START_CHECKS) base::clock().sleep(CHECK_PAUSE);
  }
  core::debug("fm serve did not come up");
  return false;
}

}  // namespace agent
