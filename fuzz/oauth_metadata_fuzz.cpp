// What a remote MCP server that asks for a sign-in says about it: its WWW-Authenticate
// challenge (the input's first line), then the answers to the discovery's requests in order
// (protected-resource metadata, then the authorization server's), parted by lines "===", each
// a Content-Type line and a body. Read the way a sign-in reads them, for the endpoints and the
// scope; an address they name off this computer is never reached.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "agent/mcp_sign_in.h"
#include "fuzz/answering_server.h"
#include "fuzz/scratch_home.h"

namespace {

std::unique_ptr<fuzz::AnsweringServer> server;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("oauth_metadata_fuzz");
  fuzz::stay_offline();
  server = std::make_unique<fuzz::AnsweringServer>();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto input = fuzz::bytes_of(data, size);
  const auto line_end = input.find('\n');
  const std::string challenge(input.substr(0, line_end));
  server->answer_with(fuzz::parts_of(line_end == std::string_view::npos ? "" : input.substr(line_end + 1)));
  try {
    (void)agent::mcp::_endpoints(server->root() + "/mcp", challenge);
  } catch (const std::exception&) {
    // the sign-in fails with the reason
  }
  return 0;
}
