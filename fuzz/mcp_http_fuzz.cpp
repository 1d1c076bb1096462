// A remote MCP server's answers over Streamable HTTP, read by the chat's client the way Connect
// and a chat read them: the session opened, the tools listed page by page, one tool called and
// its result turned into text and a picture. The input is the answers in order, parted by
// lines "===", each a Content-Type line ("application/json" or "text/event-stream") and a
// body; notifications are taken without an answer of the input's.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>

#include "agent/mcp.h"
#include "base/json.h"
#include "fuzz/answering_server.h"
#include "fuzz/scratch_home.h"

namespace {

std::unique_ptr<fuzz::AnsweringServer> server;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("mcp_http_fuzz");
  fuzz::stay_offline();
  server = std::make_unique<fuzz::AnsweringServer>([](const httplib::Request& request) {
    const auto message = base::try_parse_json(request.body);
    return !message || !message->is_object() || message->contains("id");
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  server->answer_with(fuzz::parts_of(fuzz::bytes_of(data, size)));
  agent::mcp::Client client(server->root() + "/mcp");
  try {
    for (const auto& tool : client.list_tools()) (void)tool.dump();
    (void)client.call("echo", base::Json{{"text", "hi"}});
  } catch (const std::exception&) {
    // Settings' Status column and the chat show the reason
  }
  return 0;
}
