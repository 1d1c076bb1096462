// What a browser's DevTools endpoint sends once the WebSocket is open: the input is the bytes
// after a sound opening handshake, WebSocket frames as any peer on the loopback may write them
// (fragments, pings, a close, masks, lengths of every size), carrying the protocol's replies
// and events. Read by the connection the browser tools use, for two commands in turn.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <thread>

#include "base/devtools.h"
#include "base/websocket.h"

namespace {

int listener = -1;
int port = 0;

// The browser's side of one connection: the handshake's answer, then the input, then the
// end of what it sends; it reads on until the client closes.
void serve(std::string_view input) {
  const int peer = accept(listener, nullptr, nullptr);
  if (peer < 0) return;
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const ssize_t n = read(peer, buffer, sizeof buffer);
    if (n <= 0) break;
    head.append(buffer, static_cast<std::size_t>(n));
  }
  constexpr std::string_view KEY = "Sec-WebSocket-Key: ";
  std::string key;
  if (const auto at = head.find(KEY); at != std::string::npos)
    key = head.substr(at + KEY.size(), head.find("\r\n", at) - at - KEY.size());
  const std::string answer = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"
                             "Connection: Upgrade\r\nSec-WebSocket-Accept: " +
                             base::websocket::accept_key(key) + "\r\n\r\n" + std::string(input);
  for (std::size_t sent = 0; sent < answer.size();) {
    const ssize_t n = send(peer, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) break;
    sent += static_cast<std::size_t>(n);
  }
  shutdown(peer, SHUT_WR);
  while (read(peer, buffer, sizeof buffer) > 0) {
  }
  close(peer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  port = ntohs(address.sin_port);
  listen(listener, 4);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::thread browser(serve, input);
  try {
    std::size_t events = 0;
    base::Connection connection("ws://127.0.0.1:" + std::to_string(port) + "/devtools/browser/fuzz",
                                [&](const base::Json& event) { events += event.size(); });
    (void)connection.call("Target.getTargets");
    if (connection.is_open()) (void)connection.call("Browser.getVersion", {}, "session-1");
  } catch (const base::BrowserError&) {
    // the tool tells the model what failed
  }
  browser.join();
  return 0;
}
