// A local MCP server's output lines, read by the chat's client the way Connect and a chat read
// them: the session opened, the tools listed page by page, one tool called. The input is the
// server's whole output, printed by a child started through the login shell as a local server
// is; the child then stays a moment (as a server waits for more) and ends, so an answer that
// never comes ends the wait without the client's minute.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>

#include "agent/mcp.h"
#include "base/json.h"
#include "fuzz/scratch_home.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("mcp_stdio_fuzz");
  setenv("SHELL", "/bin/sh", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::put("output.jsonl", fuzz::bytes_of(data, size));
  agent::mcp::StdioClient client("cat '" + (fuzz::scratch_home() / "output.jsonl").string() + "'; sleep 0.05");
  try {
    for (const auto& tool : client.list_tools()) (void)tool.dump();
    (void)client.call("echo", base::Json{{"text", "hi"}});
  } catch (const std::exception&) {
    // Settings' Status column and the chat show the reason
  }
  return 0;
}
