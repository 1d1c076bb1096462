// What reaches a sign-in's redirect catcher on the loopback: the input is the bytes of one
// connection to it, as the browser or any program of this computer may send them (the
// redirect with its code or error, a second request, anything), read by the catcher the way
// a sign-in runs it.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "agent/mcp_sign_in.h"

namespace {

std::unique_ptr<agent::mcp::RedirectCatcher> catcher;
int port = 0;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The catcher answers a connection this side has stopped reading: its EPIPE, not a fault.
  std::signal(SIGPIPE, SIG_IGN);
  catcher = std::make_unique<agent::mcp::RedirectCatcher>(0);
  const std::string redirect = catcher->redirect();  // http://127.0.0.1:<port>/callback
  port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int peer = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (connect(peer, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
    for (std::size_t sent = 0; sent < size;) {
      const ssize_t n = send(peer, data + sent, size - sent, MSG_NOSIGNAL);
      if (n <= 0) break;
      sent += static_cast<std::size_t>(n);
    }
    shutdown(peer, SHUT_WR);
    char buffer[4096];
    while (read(peer, buffer, sizeof buffer) > 0) {
    }
  }
  close(peer);
  (void)catcher->wait(0);
  return 0;
}
