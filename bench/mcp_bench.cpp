// A tool call on a local MCP server: `echo` of the reference server through the session layer,
// and the same JSON lines written and read raw over the pipes of the same server program
// started the same way. The difference is what the client adds to each call. Beside them, the
// names an offer gives to many tools of one name.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <set>
#include <string>

#include "agent/mcp.h"
#include "base/json.h"
#include "base/process.h"
#include "testing/fixtures/temp_home.h"
#include "testing/mcp_peer.h"

namespace {

bool peers_ready(benchmark::State& state) {
  if (!base::find_program("node") || testing::mcp_peers_missing()) {
    state.SkipWithError("the MCP test peers are not installed");
    return false;
  }
  setenv("SHELL", "/bin/bash", 1);
  return true;
}

const base::Json kArguments{{"message", "hello"}};

void BM_McpEchoThroughClient(benchmark::State& state) {
  if (!peers_ready(state)) return;
  testing::TempHome home;  // the tool-name cache goes to a home of its own
  const std::string url = testing::everything_command();
  agent::mcp::_listed(url);
  for (auto _ : state) {
    auto result = agent::mcp::call(url, "echo", kArguments);
    benchmark::DoNotOptimize(result);
  }
  agent::mcp::_drop(url);
}
BENCHMARK(BM_McpEchoThroughClient)->Unit(benchmark::kMicrosecond);

void BM_McpEchoRawLines(benchmark::State& state) {
  if (!peers_ready(state)) return;
  base::ProcessOptions options;
  options.argv = {"/bin/bash", "-lc", testing::everything_command()};
  options.discard_stderr = true;
  base::Child server(options);
  auto exchange = [&](const base::Json& message) {
    server.write(base::dump(message) + "\n");
    if (!message.contains("id")) return;
    while (auto line = server.read_line(60)) {
      auto answer = base::try_parse_json(*line);
      if (answer && answer->is_object() && answer->value("id", base::Json()) == message["id"]) return;
    }
  };
  exchange({{"jsonrpc", "2.0"},
            {"id", 1},
            {"method", "initialize"},
            {"params",
             {{"protocolVersion", "2025-06-18"},
              {"capabilities", base::Json::object()},
              {"clientInfo", {{"name", "Orvessa"}, {"version", "1"}}}}}});
  exchange({{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}});
  long id = 1;
  for (auto _ : state) {
    exchange({{"jsonrpc", "2.0"},
              {"id", ++id},
              {"method", "tools/call"},
              {"params", {{"name", "echo"}, {"arguments", kArguments}}}});
  }
}
BENCHMARK(BM_McpEchoRawLines)->Unit(benchmark::kMicrosecond);

}  // namespace

// The names of an offer of 10,000 tools that share one name, as a server listing them gives.
void BM_McpOfferedNamesOfOneName(benchmark::State& state) {
  for (auto _ : state) {
    std::set<std::string> taken;
    agent::mcp::OfferedNames offered([&](const std::string& name) { return taken.count(name) > 0; });
    for (int i = 0; i < 10000; ++i) taken.insert(offered("Server__same"));
    benchmark::DoNotOptimize(taken);
  }
}
BENCHMARK(BM_McpOfferedNamesOfOneName)->Unit(benchmark::kMillisecond);
