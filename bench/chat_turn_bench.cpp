// A chat message's way to the model: from chat_send to the first request arriving at a vendor
// on 127.0.0.1, with 50 chats in the chats file and ten earlier turns in the open chat. The
// target is under 20 ms at the median.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "agent/apple_helper.h"
#include "agent/chat_control.h"
#include "agent/chat_turn.h"
#include "base/clock.h"
#include "base/files.h"
#include "core/backend.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/scripted_chat_ui.h"
#include "testing/temp_home.h"
#include "vimbry_binary.h"

namespace {

void BM_ChatSendToFirstRequest(benchmark::State& state) {
  testing::TempHome home;
  core::set_debug(false);
  auto fake = std::make_shared<testing::FakeBackend>();
  core::set_backend(fake);
  fake->answer(core::Op::load_api_key, std::string("sk-bench"));
  agent::detail::_use_vimbry(bench::vimbryBinary());
  testing::FakeVendor vendor;
  std::atomic<double> first{0};
  vendor.answer_rest([&](const testing::VendorRequest& request) {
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
  auto c = core::TextControl::create(services);
  core::ChatTurns earlier;
  for (int t = 0; t < 10; ++t) earlier.push_back({"Question " + std::to_string(t), std::string(1'000, 'a')});
  for (int i = 0; i < 50; ++i) {
    agent::new_chat(*c);
    c->chat.with([&](core::ChatState& s) {
      s.chat_id = std::to_string(1'700'000'000'000'000'000LL + i);
      *s.chat = earlier;
    });
    agent::save_chat(*c);
  }

  for (auto _ : state) {
    c->chat.with([&](core::ChatState& s) { s.chat = std::make_shared<core::ChatTurns>(earlier); });
    first = 0;
    const double start = base::clock().monotonic();
    agent::chat_send(*c, core::ChatMessage{"what's on my calendar tomorrow?", {}, {}, {}});
    (*c->task_queue->take(0))();
    state.SetIterationTime(first.load() - start);
  }
  c->threads->wait();
  agent::detail::_forget_helpers();
  agent::detail::_use_vimbry({});
  core::set_backend(nullptr);
}
BENCHMARK(BM_ChatSendToFirstRequest)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
