// A chat message's way to the model: from chat_send to the first request arriving at a vendor
// on 127.0.0.1, with 50 chats in the chats file and ten earlier turns in the open chat. The
// target is under 20 ms at the median, warm and for the first turn after a launch, the child
// processes the turn starts (the sandbox's trial, `security`, `vimbry --tools`) counted in
// both its time and its processor time.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "agent/apple_helper.h"
#include "agent/chat_control.h"
#include "agent/chat_turn.h"
#include "agent/chat_warm_up.h"
#include "agent/python_sandbox.h"
#include "agent/session_key.h"
#include "base/clock.h"
#include "base/files.h"
#include "core/app_info.h"
#include "core/backend.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"
#include "testing/scripted_chat_ui.h"
#include "vimbry_binary.h"

namespace {

double children_cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// A vendor on 127.0.0.1, 50 saved chats and a control whose open chat has ten turns.
struct ChatBench {
  testing::TempHome home;
  std::shared_ptr<testing::FakeBackend> fake = std::make_shared<testing::FakeBackend>();
  testing::FakeVendor vendor;
  std::atomic<double> first{0};
  core::ChatTurns earlier;
  std::shared_ptr<core::TextControl> control;

  ChatBench() {
    core::set_debug(false);
    core::set_backend(fake);
    // The key is read as the program reads it, by a `security` run over the keychain's
    // stand-in, so that the turn's own read of it, when it makes one, is a child it counts.
    mac::save_api_key("sk-bench");
    fake->script<std::string()>(core::Op::load_api_key, [] { return mac::load_api_key(); });
    agent::_use_vimbry(bench::vimbryBinary());
    agent::use_script_runtime(
        {(core::own_executable().parent_path().parent_path() / "agent" / "script_runtime").string()});
    vendor.answer_rest([this](const testing::VendorRequest& request) {
      double none = 0;
      first.compare_exchange_strong(none, request.at);
      return testing::chat::Stream().text({"Fine."}).finish("stop").done().reply();
    });
    base::files::write_atomic(home / ".kelbrin.json",
                              base::Json{{"vendor", "openai"}, {"url", vendor.url("/v1/chat/completions")}}.dump());
    core::drop_caches();

    const auto ui = std::make_shared<testing::ScriptedChatUi>();
    core::Services services;
    services.chat_reply = [ui](core::TextControl& self, const core::ChatMessage& m) { agent::chat_turn(self, m, ui); };
    control = core::TextControl::create(services);
    for (int t = 0; t < 10; ++t) earlier.push_back({"Question " + std::to_string(t), std::string(1'000, 'a')});
    for (int i = 0; i < 50; ++i) {
      agent::new_chat(*control);
      control->chat.with([&](core::ChatState& s) {
        s.chat_id = std::to_string(1'700'000'000'000'000'000LL + i);
        *s.chat = earlier;
      });
      agent::save_chat(*control);
    }
  }
  ~ChatBench() {
    control->threads->wait();
    agent::_forget_helpers();
    agent::_stop_keeping_session_key();
    agent::_use_vimbry({});
    agent::use_script_runtime({});
    core::set_backend(nullptr);
  }

  // One message sent: the seconds from Return to the vendor's first request.
  double send() {
    control->chat.with([&](core::ChatState& s) { s.chat = std::make_shared<core::ChatTurns>(earlier); });
    first = 0;
    const double start = base::clock().monotonic();
    agent::chat_send(*control, core::ChatMessage{"what's on my calendar tomorrow?", {}, {}, {}});
    (*control->task_queue->take(0))();
    return first.load() - start;
  }
};

void BM_ChatSendToFirstRequest(benchmark::State& state) {
  ChatBench chat;
  chat.send();  // the session's one-time reads made
  for (auto _ : state) state.SetIterationTime(chat.send());
}
BENCHMARK(BM_ChatSendToFirstRequest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

// The first message after a launch: the program just started, with nothing read yet, then,
// as the launch does, the chat's one-time probes made in the background (warmed:1) or not at
// all, so that the turn makes them itself (warmed:0, the way it was). The children the turn
// starts are counted: their processor time beside the turn's.
void BM_ChatFirstTurnAfterLaunch(benchmark::State& state) {
  const bool warmed = state.range(0) != 0;
  ChatBench chat;
  double children = 0;
  for (auto _ : state) {
    agent::_forget_helpers();
    agent::_forget_trials();
    agent::_stop_keeping_session_key();
    if (warmed) {  // long done when the user types
      std::thread(agent::warm_up_chat).join();
      agent::python_offered();
    }
    const double before = children_cpu_seconds();
    state.SetIterationTime(chat.send());
    children += children_cpu_seconds() - before;
  }
  state.counters["children_cpu_ms"] =
      benchmark::Counter(children * 1000, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ChatFirstTurnAfterLaunch)
    ->ArgName("warmed")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

}  // namespace
