// Reading a streamed model answer: 10,000 server-sent text deltas from the fake vendor on
// loopback, through the same round the chat uses, with a reply callback that does nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include "agent/streamed.h"
#include "core/debug_log.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace {

void stream_deltas(benchmark::State& state, const std::string& api) {
  testing::TempHome home;  // usage counts go to a home of their own
  core::set_debug(false);
  testing::FakeVendor vendor;
  constexpr int kDeltas = 10'000;
  std::vector<std::string> words(kDeltas, " word");
  words[0] = "Word";
  testing::VendorReply answer =
      api == "anthropic" ? testing::anthropic::Stream().text(words).stop("end_turn").reply()
      : api == "chat"    ? testing::chat::Stream().text(words).finish("stop").done().reply()
                         : testing::responses::Stream().text(words).completed().reply();
  vendor.answer_rest([&](const testing::VendorRequest&) { return answer; });
  base::Json config = {{"vendor", api == "anthropic" ? "anthropic" : "openai"},
                       {"url", vendor.url(api == "responses" ? "/v1/responses" : "/v1/messages")},
                       {"model", "m"}};
  base::Json body = {{"model", "m"},
                     {api == "responses" ? "input" : "messages",
                      {{{"role", "user"}, {"content", "hi"}}}}};
  std::size_t length = 0;
  for (auto _ : state) {
    std::string reply = agent::_streamed(body, {}, config, 30, [](const std::string&) {},
                                                 std::make_shared<agent::ToolList>(), {}, {});
    length = reply.size();
  }
  state.counters["reply_bytes"] = static_cast<double>(length);
  state.counters["deltas"] = kDeltas;
  core::set_debug(true);
}

void BM_StreamAnthropic10kDeltas(benchmark::State& state) { stream_deltas(state, "anthropic"); }
BENCHMARK(BM_StreamAnthropic10kDeltas)->Unit(benchmark::kMillisecond);

void BM_StreamChat10kDeltas(benchmark::State& state) { stream_deltas(state, "chat"); }
BENCHMARK(BM_StreamChat10kDeltas)->Unit(benchmark::kMillisecond);

void BM_StreamResponses10kDeltas(benchmark::State& state) { stream_deltas(state, "responses"); }
BENCHMARK(BM_StreamResponses10kDeltas)->Unit(benchmark::kMillisecond);

}  // namespace
