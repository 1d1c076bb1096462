#pragma once
// The gatherer's and recall's tests: the memory in a temporary home on a test clock, the fake
// back end, the log kept, and a stand-in embedding child that answers [1, 0] for a query and
// [0, 1] for a kept text, so a row given [1, 0] is the one any question means.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/digest.h"
#include "base/files.h"
#include "base/log.h"
#include "core/backend.h"
#include "core/settings.h"
#include "memory/embedder.h"
#include "memory/memory_test_home.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/time_zone.h"

namespace memory::testing_home {

inline constexpr std::string_view STAND_IN_EMBEDDER =
    "import json, sys\n"
    "for line in sys.stdin:\n"
    "    asked = json.loads(line)\n"
    "    vector = [1.0, 0.0] if asked['query'] else [0.0, 1.0]\n"
    "    print(json.dumps([vector for _ in asked['texts']]), flush=True)\n";

class MemoryWork : public MemoryHome {
 protected:
  void SetUp() override {
    MemoryHome::SetUp();
    core::drop_caches();
    fake_ = std::make_shared<::testing::FakeBackend>();
    core::set_backend(fake_);
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
    });
    memory::reset_embedder();
    EmbedSource source;
    source.hub = "http://127.0.0.1:9/";  // nothing listens: a download fails at once
    source.files = {{"tokenizer.json", 2, base::digest::sha256_hex("{}")}};
    source.command = {"/usr/bin/python3", "-c", std::string(STAND_IN_EMBEDDER)};
    set_embed_source(source);
    base::files::make_private_dir(EMBED_DIR());
    base::files::write_atomic(EMBED_DIR() / "tokenizer.json", "{}");
  }
  void TearDown() override {
    memory::reset_embedder();
    set_embed_source(EmbedSource{});
    core::set_backend(nullptr);
    base::log::set_sink({});
    core::drop_caches();
    MemoryHome::TearDown();
  }

  std::vector<std::string> logged() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }

  // The vector every question gets from the stand-in child.
  static Vector meant() { return {std::string(EMBED_MODEL), {1.0, 0.0}}; }

  ::testing::ScopedTimeZone zone_{"UTC"};
  std::shared_ptr<::testing::FakeBackend> fake_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

}  // namespace memory::testing_home
