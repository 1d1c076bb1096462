// A stand-in model vendor for running Orvessa end to end without a real one: it answers the
// Anthropic Messages, OpenAI Chat Completions and OpenAI Responses interfaces on 127.0.0.1,
// one-off or streamed, with "You said: " and the user's last message.
//
//   fake_vendor [port]    (default 1976, the local model server's port)
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "testing/fake_vendor.h"

int main(int argc, char** argv) {
  int port = argc > 1 ? std::atoi(argv[1]) : 1976;
  if (port <= 0 || port > 65535) {
    std::fprintf(stderr, "usage: %s [port]\n", argv[0]);
    return 2;
  }
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);  // the server's threads inherit the mask
  try {
    testing::FakeVendor vendor(testing::FakeVendor::Scheme::Http, true, port);
    vendor.answer_rest(testing::echo_reply);
    std::printf("Fake model vendor at %s (Anthropic: /v1/messages; OpenAI: "
                "/v1/chat/completions, /v1/responses). Ctrl-C ends it.\n",
                vendor.url("").c_str());
    std::fflush(stdout);
    int signal = 0;
    sigwait(&stop, &signal);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "fake_vendor: %s\n", e.what());
    return 1;
  }
  return 0;
}
