#include "app/startup.h"

#include "agent/apple_helper.h"
#include "agent/chat_control.h"
#include "agent/chat_turn.h"
#include "agent/chat_warm_up.h"
#include "agent/core_revise.h"
#include "agent/mcp_sign_in.h"
#include "agent/nudges.h"
#include "agent/python_sandbox.h"
#include "agent/task_loop.h"
#include "core/ai_edits.h"
#include "core/app_info.h"
#include "core/key_handler.h"
#include "core/live_correction.h"
#include "core/run_now.h"
#include "core/suggestions.h"
#include "mac/backend.h"
#include "mac/spelling.h"
#include "memory/dictation_session.h"
#include "memory/embedder.h"
#include "memory/gathering.h"
#include "memory/meetings.h"
#include "memory/memory.h"
#include "platform/model/foundation_models.h"
#include "ui/interface_hooks.h"
#include "ui/overlays.h"
#include "ui/program_interface.h"

namespace app {

// The model access, memory and macOS subsystems fill the services and the back end here, and
// the core's typing modules the features; a service no subsystem gives yet keeps the core's
// default, which does nothing and finds nothing.
core::Startup make_startup() {
  core::Startup startup;
  startup.executable = core::own_executable();
  startup.services.revise = agent::core_revise;
  startup.services.apple_available = agent::apple_available;
  startup.services.chat_warm_up = agent::warm_up_chat;
  // Scripts run as this program with --python, which the sandbox's trial starts too.
  agent::use_script_runtime({core::own_executable().string(), "--python"});
  mac::set_prompt_server(
      [](const std::string& prompt, double timeout) { return agent::apple_ask(prompt, timeout); });
  startup.services.open_chat = [](core::TextControl& c) { agent::open_chat(c); };
  startup.services.chat_reply = agent::chat_reply;
  startup.services.add = [](const std::vector<core::MessageRow>& rows) { memory::add(rows); };
  startup.services.serve_embeddings = memory::serve_embeddings;
  startup.services.hook_new_rows = [] { memory::set_on_new(memory::_fire_messages); };
  startup.services.remember_loop = memory::remember_loop;
  startup.services.notification_loop = memory::notification_loop;
  startup.services.task_loop = agent::task_loop;
  startup.services.nudge_loop = agent::nudge_loop;
  memory::meetings::set_follow_up(agent::follow_up);
  core::set_run_now([](core::TextControl& c, long long number, std::function<void()> done) {
    return agent::run_now(c, number, std::move(done));
  });
  startup.services.facts = memory::facts;
  startup.services.chat_lines = memory::chat_lines;
  startup.services.sent_samples = memory::sent_samples;
  startup.services.chat_apps = memory::CHAT_APPS;
  startup.services.toggle_dictation = memory::dictation::toggle_dictation;
  startup.services.stop_dictation = memory::dictation::stop_dictation;
  startup.services.product_version = [] {
    platform::fm::OSVersion v = platform::fm::osVersion();
    return std::optional<std::string>(std::to_string(v.major) + "." + std::to_string(v.minor));
  };
  agent::mcp::install_sign_in();
  ui::install_interface_hooks();
  // The back end reaches the program's own windows and pop-ups through what is handed to it here.
  auto backend = mac::load_backend();
  backend->set_interface(ui::program_interface());
  backend->set_overlays(ui::program_overlays());
  startup.backend = backend;
  core::install_live_correction(startup.features);
  core::install_key_handler(startup.features);
  core::install_suggestions(startup.features);
  core::install_ai_edits(startup.features);
  return startup;
}

}  // namespace app
