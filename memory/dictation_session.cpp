#include "memory/dictation_session.h"

#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/day_counts.h"
#include "core/keys_role.h"
#include "core/layout.h"
#include "core/lexicon.h"
#include "core/notices.h"
#include "core/settings.h"
#include "core/timer.h"
#include "core/windows.h"
#include "memory/controller_daemon.h"
#include "memory/dictation.h"

namespace memory::dictation {
namespace {

namespace text = base::text;

constexpr const char* LISTENING = "\U0001F399";  // the menu bar's mark while dictating
constexpr double COMMAND_SHOWN = 1.5;            // seconds a spoken command shows in the menu bar
constexpr double WATCH_EVERY = 0.1;

// The controller lets go of the session when it is still the current one; true when it was.
bool let_go(core::TextControl& c, const std::shared_ptr<DictationSession>& session) {
  return c.dictation.with([&](std::shared_ptr<void>& running) {
    if (running != session) return false;
    running.reset();
    return true;
  });
}

std::shared_ptr<DictationSession> take(core::TextControl& c) {
  return std::static_pointer_cast<DictationSession>(
      c.dictation.with([](std::shared_ptr<void>& running) { return std::exchange(running, nullptr); }));
}

// Types `wanted` over `typed`, keeping their common beginning.
void retype(const std::string& typed, const std::string& wanted) {
  const core::RetypePlan plan = core::retype_plan(typed, wanted);
  if (plan.erase > 0 || !plan.type.empty()) core::backend().keys().retype(plan.erase, plan.type);
}

}  // namespace

std::shared_ptr<DictationSession> dictation_of(core::TextControl& c) {
  return std::static_pointer_cast<DictationSession>(c.dictation.get());
}

void toggle_dictation(core::TextControl& c, bool hands_free) {
  if (c.paused || c.meeting.get()) return;
  if (auto running = take(c)) {
    running->process->close_input();
    return;
  }
  auto session = std::make_shared<DictationSession>();
  try {
    std::vector<std::string> args = {"--dictate"};
    for (auto& word : core::vocabulary()) args.push_back(std::move(word));
    session->process = start_helper(args);
  } catch (const std::exception& e) {
    base::log::failed("Dictation failed", e);
    core::backend().notices().dictation_failed(std::nullopt);
    return;
  }
  const bool taken = c.dictation.with([&](std::shared_ptr<void>& running) {
    if (running) return false;
    running = session;
    return true;
  });
  if (!taken) {  // another start won the race: this one never began
    session->process->close_input();
    return;
  }
  if (hands_free) {
    on_own_thread(c, "kelbrin_pause",
                  [session](core::TextControl& owner) { end_on_pause(owner, session); });
  }
  core::backend().notices().stop_speaking();
  core::backend().application().set_status(std::string(LISTENING));
  core::backend().notices().chime(true);
  on_own_thread(c, "kelbrin_dictation",
                [session](core::TextControl& owner) { follow_dictation(owner, session); });
}

void stop_dictation(core::TextControl& c) {
  if (auto running = take(c)) {
    running->cancelled = true;
    running->process->close_input();
  }
}

void end_on_pause(core::TextControl& c, const std::shared_ptr<DictationSession>& listening) {
  const double started = base::clock().monotonic();
  while (dictation_of(c) == listening) {
    const double now = base::clock().monotonic();
    const double heard_at = listening->heard_at;
    const bool quiet = heard_at >= 0 ? now - heard_at > VOICE_PAUSE : now - started > VOICE_WAIT;
    if (quiet) {
      // Stops only this session: one the user started meanwhile is not the watcher's.
      if (let_go(c, listening)) listening->process->close_input();
      return;
    }
    base::clock().sleep(WATCH_EVERY);
  }
}

void follow_dictation(core::TextControl& c, const std::shared_ptr<DictationSession>& listening) {
  std::string typed;
  std::optional<std::string> language;
  int commands = 0;
  while (!listening->cancelled) {
    auto line = listening->process->next_line();
    if (!line || listening->cancelled) break;
    auto heard = hear(*line);
    if (!heard) continue;
    if (heard->said.count > commands) {
      core::backend().application().set_status(std::string(LISTENING) + " " + heard->said.last);
      std::weak_ptr<core::TextControl> weak = c.weak_from_this();
      core::Timer::start(COMMAND_SHOWN, [weak, listening] {
        auto owner = weak.lock();
        if (owner && dictation_of(*owner) == listening)
          core::backend().application().set_status(std::string(LISTENING));
      });
    }
    commands = heard->said.count;
    if (heard->lang != language) {
      core::backend().keys().set_layout(heard->lang);
      language = heard->lang;
    }
    retype(typed, heard->said.text);
    if (heard->said.text != typed) listening->heard_at = base::clock().monotonic();
    typed = std::move(heard->said.text);
  }
  if (listening->cancelled) {
    retype(typed, "");
  } else if (!typed.empty() && language == "he") {
    const std::string rewritten = dictation_rewrite(typed, core::load_config(),
                                                    core::backend().application().load_api_key(),
                                                    c.services().revise);
    if (!has_hebrew(rewritten)) core::backend().keys().set_layout("en");
    retype(typed, rewritten);
    typed = rewritten;
  }
  if (!typed.empty() && !listening->cancelled) {
    core::tally("dictation");
    core::backend().windows().dictated();
  }
  const auto [error, status] = listening->process->finish();
  let_go(c, listening);
  core::backend().application().set_status(std::nullopt);
  core::backend().notices().chime(false);
  if (status != 0) {
    const std::string said = text::strip(error);
    base::log::failed("Dictation failed", said.empty() ? std::to_string(status) : said);
    core::backend().notices().dictation_failed(status);
  }
}

}  // namespace memory::dictation
