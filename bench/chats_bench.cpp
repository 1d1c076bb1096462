// The chat's file and cards: saving the open chat into a full chats file (50 chats, about
// 5 MB with their attached files), which follows every tool call; and fetching the pictures of
// 8 cards from a loopback server that takes 100 ms per picture, against one picture's fetch in
// the same run, since the pictures are fetched side by side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "agent/cards.h"
#include "agent/chat_control.h"
#include "agent/transport.h"
#include "core/debug_log.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace {

using base::Json;

void BM_SaveChatIntoFiftyChats(benchmark::State& state) {
  testing::TempHome home;
  auto c = core::TextControl::create();
  // 50 chats of 100,000 characters each: ten turns and an attached file, some of it Hebrew.
  const std::string file_text = std::string(60'000, 'x') + std::string(10'000, '\n') +
                                "שלום עולם " + std::string(20'000, 'y');
  for (int i = 0; i < 50; ++i) {
    agent::new_chat(*c);
    c->chat.with([&](core::ChatState& s) {
      s.chat_id = std::to_string(1'700'000'000'000'000'000LL + i);
      s.files = {{"notes.txt", file_text}};
      for (int t = 0; t < 10; ++t) {
        s.chat->push_back({"Question " + std::to_string(t), std::string(1'000, 'a'),
                           "findPlace({\"query\": \"cafe\"}) → " + std::string(800, 'n')});
      }
    });
    agent::save_chat(*c);
  }
  state.counters["file_bytes"] =
      static_cast<double>(std::filesystem::file_size(agent::CHATS_PATH()));
  const agent::ChatTurn checkpoint{"And tomorrow?", "Looking…\n\n(interrupted)", "note"};
  for (auto _ : state) agent::save_chat(*c, checkpoint);
}
BENCHMARK(BM_SaveChatIntoFiftyChats)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_ShowCardsEightSlowPictures(benchmark::State& state) {
  testing::TempHome home;
  core::set_debug(false);
  // Each connection closes after its answer, so no idle one holds a server thread.
  testing::FakeVendor server(testing::FakeVendor::Scheme::Https, false);
  agent::set_extra_ca_file(server.ca_file());
  server.answer_rest([](const testing::VendorRequest& request) {
    testing::VendorReply reply;
    reply.content_type = "image/png";
    reply.body = std::string(20'000, 'p') + request.path;
    reply.delay = 0.1;
    return reply;
  });
  int fresh = 0;  // every picture has an address of its own: none comes from the cache
  auto cards = [&](int n) {
    Json items = Json::array();
    for (int i = 0; i < n; ++i) {
      items.push_back({{"title", "Hotel"}, {"image", server.url("/p" + std::to_string(fresh++))}});
    }
    return items;
  };
  // The first fetch of the run sets up the TLS library and the threads' HTTP clients.
  agent::show_cards(cards(8));
  using Clock = std::chrono::steady_clock;
  std::vector<double> one_ms;
  std::vector<double> eight_ms;
  for (auto _ : state) {
    Json one = cards(1);
    Json eight = cards(8);
    auto start = Clock::now();
    benchmark::DoNotOptimize(agent::show_cards(one));
    auto middle = Clock::now();
    benchmark::DoNotOptimize(agent::show_cards(eight));
    auto end = Clock::now();
    const double eight_seconds = std::chrono::duration<double>(end - middle).count();
    one_ms.push_back(std::chrono::duration<double>(middle - start).count() * 1000);
    eight_ms.push_back(eight_seconds * 1000);
    state.SetIterationTime(eight_seconds);
  }
  // Medians: the loopback server's short listen queue now and then drops a connect under
  // load, which costs that run a second of retransmission that no real server would add.
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
  };
  state.counters["one_picture_ms"] = median(one_ms);
  state.counters["eight_pictures_ms"] = median(eight_ms);
  state.counters["eight_over_one"] = median(eight_ms) / median(one_ms);  // the aim: at most 1.5
  agent::set_extra_ca_file("");
  core::set_debug(true);
}
BENCHMARK(BM_ShowCardsEightSlowPictures)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
