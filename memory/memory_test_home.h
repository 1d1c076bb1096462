#pragma once
// The memory store's tests run in a temporary home with a test clock and no new-rows hook.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "base/clock.h"
#include "memory/embedder.h"
#include "memory/memory.h"
#include "testing/fixtures/temp_home.h"

namespace memory::testing_home {

// While it lives, the embedding model's hub is a port nothing listens on: a test home is fresh,
// so the first recall in it would otherwise start downloading the real model in the background.
// At its end it waits for a download so started to fail, and forgets the failure.
class OfflineEmbedder {
 public:
  OfflineEmbedder() {
    EmbedSource source;
    source.hub = "http://127.0.0.1:9/";
    set_embed_source(std::move(source));
  }
  ~OfflineEmbedder() {
    while (detail::embedder_loading()) std::this_thread::yield();
    reset_embedder();
    set_embed_source(EmbedSource{});
  }
  OfflineEmbedder(const OfflineEmbedder&) = delete;
  OfflineEmbedder& operator=(const OfflineEmbedder&) = delete;
};

class MemoryHome : public ::testing::Test {
 protected:
  void SetUp() override {
    base::set_clock(clock_);
    memory::set_on_new({});
  }
  void TearDown() override {
    memory::set_on_new({});
    base::set_clock(nullptr);
  }

  // Keeps one new row.
  static void keep_row(std::string app, std::string channel, std::string sender, std::string direction,
                       std::string text, double ts, base::Json context = nullptr) {
    ASSERT_EQ(memory::add({{std::move(app), std::move(channel), std::move(sender), std::move(direction),
                            std::move(text), ts, std::move(context)}})
                  .size(),
              1u);
  }

  ::testing::TempHome home_;
  OfflineEmbedder offline_embedder_;  // ends before the home it would download into
  std::shared_ptr<base::TestClock> clock_ = std::make_shared<base::TestClock>(1'750'000'000.0);
};

}  // namespace memory::testing_home
