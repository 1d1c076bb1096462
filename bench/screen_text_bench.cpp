// What the notification loop reads every second (20 banners on screen) and what a completion
// waits for: the conversation above the box in a window of 1,500 elements.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "mac/focused_field.h"
#include "mac/screen_text.h"
#include "mac/system_feeds.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"

namespace {

namespace sim = platform::ax::sim;

void BM_NotificationsOverTwentyBanners(benchmark::State& state) {
  platform::sim::reset_desktop();
  std::vector<sim::Banner> banners;
  for (int i = 0; i < 20; ++i)
    banners.push_back({"banner-" + std::to_string(i), "Messages, Dana, message " + std::to_string(i),
                       "Dana", "", "message " + std::to_string(i)});
  sim::show_banners(banners);
  mac::reset_notified();
  benchmark::DoNotOptimize(mac::notifications());  // every banner read once: the steady state
  for (auto _ : state) benchmark::DoNotOptimize(mac::notifications());
  platform::sim::reset_desktop();
}
BENCHMARK(BM_NotificationsOverTwentyBanners)->Unit(benchmark::kMicrosecond);

void BM_FieldChatOverALongConversation(benchmark::State& state) {
  platform::sim::reset_desktop();
  pid_t pid = platform::sim::launch({0, "Signal", "org.signal", "/Applications/Signal.app"});
  platform::workspace::activate(pid);
  auto window = sim::window("Dana");
  auto conversation = window->add(sim::group());
  // 500 messages of three elements each: a row, the sender and the words.
  for (int i = 0; i < 500; ++i) {
    auto row = conversation->add(sim::group());
    row->add(sim::static_text(i % 2 ? "Dana" : "Me"));
    row->add(sim::static_text("message number " + std::to_string(i) + " about the trip"));
  }
  auto field = window->add(sim::TextField::make("sounds"));
  sim::attach(pid, window);
  sim::focus(pid, field);
  const core::FieldRef ref = mac::field_of(field->element());
  for (auto _ : state) benchmark::DoNotOptimize(mac::field_chat(ref));
  platform::sim::reset_desktop();
}
BENCHMARK(BM_FieldChatOverALongConversation)->Unit(benchmark::kMillisecond);

}  // namespace
