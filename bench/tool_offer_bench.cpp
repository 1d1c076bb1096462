// The tools a cloud chat turn offers, chosen before its first model call: for a 2,000-character
// message, with the helper's tool list already read and no remote server named (so none is
// listed, and both built-in servers wait behind loadTools), under 2 ms. The benchmark fails
// when the mean is over that.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "agent/apple_helper.h"
#include "agent/python_sandbox.h"
#include "agent/tool_offer.h"
#include "base/text.h"
#include "core/app_info.h"
#include "core/backend.h"
#include "core/settings.h"
#include "core/worker.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"
#include "sample_texts.h"
#include "vimbry_binary.h"

namespace {

constexpr double LIMIT = 0.002;  // seconds

void BM_CloudOfferForLongMessage(benchmark::State& state) {
  const std::string binary = bench::vimbryBinary();
  if (binary.empty()) {
    state.SkipWithError("build the vimbry target first");
    return;
  }
  testing::TempHome home;
  core::set_backend(std::make_shared<testing::FakeBackend>());
  agent::_use_vimbry(binary);
  agent::use_script_runtime(
      {(core::own_executable().parent_path().parent_path() / "agent" / "script_runtime").string()});
  agent::apple_tools();     // read once a run
  agent::python_offered();  // probed once a run

  agent::OfferAsked asked;
  asked.config = {{"vendor", "anthropic"}, {"mcp_servers", base::Json::array()}};
  for (const core::McpServer& server : core::BUILT_IN_MCP)
    asked.config["mcp_servers"].push_back({{"name", std::string(server.name)}, {"url", std::string(server.url)}});
  asked.message = bench::longMessage();
  asked.previous = "And what about next week?";
  asked.attended = true;
  asked.uses_apps = true;
  asked.cancel = std::make_shared<base::Event>();

  agent::offer_tools(asked);  // the catalogue and the patterns are built at their first use

  double total = 0;
  long runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    agent::Offered offered = agent::offer_tools(asked);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    benchmark::DoNotOptimize(offered);
  }
  agent::_use_vimbry({});
  agent::use_script_runtime({});
  core::set_backend(nullptr);
  state.counters["mean_ms"] = total / static_cast<double>(runs) * 1000;
  if (total / static_cast<double>(runs) > LIMIT) state.SkipWithError("the offer took over 2 ms");
}
BENCHMARK(BM_CloudOfferForLongMessage)->Unit(benchmark::kMicrosecond);

}  // namespace
