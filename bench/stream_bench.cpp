// Reading a streamed model answer: 10,000 server-sent text deltas from the fake vendor on
// loopback, through the same round the chat uses, with a reply callback that does nothing.
#include <benchmark/benchmark.h>

#include <memory>

#include "agent/streamed.h"
#include "core/debug_log.h"
#include "testing/fake_vendor.h"
#include "testing/temp_home.h"

namespace {

void stream_deltas(benchmark::State& state, const std::string& api) {
  testing::TempHome home;  // usage counts go to a home of their own
  core::set_debug(false);
  testing::FakeVendor vendor;
  constexpr int kDeltas = 10'000;
  testing::VendorReply answer;
  if (api == "anthropic") {
    std::vector<std::string> events = testing::anthropic::Stream().events();
    // One text block of many deltas, as a long answer streams.
    events.push_back(testing::sse("content_block_start",
                                  {{"type", "content_block_start"},
                                   {"index", 0},
                                   {"content_block", {{"type", "text"}, {"text", ""}}}}));
    for (int i = 0; i < kDeltas; ++i) {
      events.push_back(testing::sse(
          "content_block_delta", {{"type", "content_block_delta"},
                                  {"index", 0},
                                  {"delta", {{"type", "text_delta"}, {"text", i ? " word" : "Word"}}}}));
    }
    events.push_back(testing::sse("content_block_stop", {{"type", "content_block_stop"}, {"index", 0}}));
    auto end = testing::anthropic::Stream().stop("end_turn").events();
    events.insert(events.end(), end.begin() + 1, end.end());  // without a second message_start
    answer.events = std::move(events);
  } else if (api == "chat") {
    testing::chat::Stream s;
    for (int i = 0; i < kDeltas; ++i) s.text({i ? " word" : "Word"});
    answer = s.finish("stop").done().reply();
  } else {
    testing::responses::Stream s;
    for (int i = 0; i < kDeltas; ++i) s.text({i ? " word" : "Word"});
    answer = s.completed().reply();
  }
  vendor.answer_rest([&](const testing::VendorRequest&) { return answer; });
  base::Json config = {{"vendor", api == "anthropic" ? "anthropic" : "openai"},
                       {"url", vendor.url(api == "responses" ? "/v1/responses" : "/v1/messages")},
                       {"model", "m"}};
  base::Json body = {{"model", "m"},
                     {api == "responses" ? "input" : "messages",
                      {{{"role", "user"}, {"content", "hi"}}}}};
  std::size_t length = 0;
  for (auto _ : state) {
    std::string reply = agent::detail::_streamed(body, {}, config, 30, [](const std::string&) {},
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
