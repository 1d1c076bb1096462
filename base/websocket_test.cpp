#include "base/websocket.h"

#include <gtest/gtest.h>
#include <sys/socket.h>

#include <thread>
#include <utility>
#include <vector>

namespace {

namespace ws = base::websocket;
using ws::Failure;
using namespace std::string_literals;

// Two ends of one connection: the session's and a raw one the test writes frames to.
struct Pair {
  base::Fd session_end, raw_end;
  Pair() {
    int ends[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
    session_end = base::Fd(ends[0]);
    raw_end = base::Fd(ends[1]);
  }
  void write(std::string_view bytes) const { ws::write_all(raw_end.get(), bytes, std::nullopt); }
};

// The failure an action ends in, or none.
std::optional<Failure> failure_of(const std::function<void()>& action) {
  try {
    action();
  } catch (const ws::Error& error) {
    return error.failure;
  }
  return std::nullopt;
}

struct Frame {
  int opcode;
  std::string payload;
  bool operator==(const Frame&) const = default;
};

// The masked frames a client wrote so far, unmasked.
std::vector<Frame> frames_sent(int fd) {
  std::string bytes;
  char buffer[4096];
  ssize_t n;
  while ((n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) bytes.append(buffer, n);
  std::vector<Frame> frames;
  std::size_t at = 0;
  while (at + 6 <= bytes.size()) {
    EXPECT_TRUE(bytes[at + 1] & 0x80) << "a client's frame goes masked";
    std::size_t size = bytes[at + 1] & 0x7f;
    EXPECT_LT(size, 126u);
    std::string mask = bytes.substr(at + 2, 4);
    std::string payload = bytes.substr(at + 6, size);
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] ^= mask[i % 4];
    frames.push_back({bytes[at] & 0x0f, payload});
    at += 6 + size;
  }
  return frames;
}

TEST(WebSocket, TheAcceptKeyIsTheDigestOfTheKeyAndTheProtocolsSuffix) {
  // The example of the protocol's own definition.
  EXPECT_EQ(ws::accept_key("dGhlIHNhbXBsZSBub25jZQ=="), "s3pPLMBiTxaQ9kYGzzhZRbK+xOo=");
}

TEST(WebSocket, AHeadKeepsItsFieldsAndWhatFollowsIt) {
  Pair pair;
  pair.write("HTTP/1.1 101 Switching Protocols\r\nUpgrade: WebSocket\r\nX-Seen:  one \r\n"
             "x-seen: two\r\nConnection: keep-alive, Upgrade\r\n\r\n\x81\x02hi");
  ws::Head head = ws::read_head(pair.session_end.get(), std::nullopt);
  EXPECT_EQ(head.start_line, "HTTP/1.1 101 Switching Protocols");
  EXPECT_EQ(head.fields, (std::map<std::string, std::string>{
                             {"upgrade", "WebSocket"}, {"x-seen", "one, two"},
                             {"connection", "keep-alive, Upgrade"}}));
  EXPECT_TRUE(ws::has_token(head, "connection", "upgrade"));
  EXPECT_TRUE(ws::has_token(head, "upgrade", "websocket"));
  EXPECT_FALSE(ws::has_token(head, "connection", "close"));
  EXPECT_FALSE(ws::has_token(head, "sec-websocket-accept", "x"));
  EXPECT_EQ(head.rest, "\x81\x02hi");
}

TEST(WebSocket, AHeadCutShortMalformedOrTooLongIsRefused) {
  const std::pair<const char*, std::string> cases[] = {
      {"cut short", "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n"},
      {"a line without a colon", "HTTP/1.1 101 Switching Protocols\r\nUpgrade websocket\r\n\r\n"},
      {"past 8 KiB", "HTTP/1.1 101 OK\r\nX-Long: " + std::string(9000, 'a') + "\r\n\r\n"},
  };
  for (const auto& [name, text] : cases) {
    Pair pair;
    pair.write(text);
    ::shutdown(pair.raw_end.get(), SHUT_WR);
    EXPECT_EQ(failure_of([&] { ws::read_head(pair.session_end.get(), std::nullopt); }), Failure::other)
        << name;
  }
}

// What the client's session makes of frames from the server: the messages, how it ends, and
// the frames it answered with. The server's closes are normal closures (1000).
TEST(WebSocket, AClientSessionReadsFramesAsTheProtocolSays) {
  struct Case {
    const char* name;
    std::string frames;
    std::vector<std::string> messages;
    Failure end;
    std::vector<Frame> answers;
  };
  const Case cases[] = {
      {"a message in fragments", "\x01\x03" "abc" "\x00\x01" "d" "\x80\x02" "ef" "\x88\x02\x03\xe8"s,
       {"abcdef"}, Failure::closed, {{8, "\x03\xe8"}}},
      {"binary and empty messages", "\x82\x03\x00\x01\x02" "\x81\x00" "\x88\x02\x03\xe8"s,
       {"\x00\x01\x02"s, ""}, Failure::closed, {{8, "\x03\xe8"}}},
      {"a message past the limit", "\x81\x09" "123456789"s, {}, Failure::protocol, {{8, "\x03\xf1"}}},
      {"text that is no UTF-8", "\x81\x02\xc3\x28"s, {}, Failure::protocol, {{8, "\x03\xef"}}},
      {"a masked frame from the server", "\x81\x82" "abcd" "\x09\x0b"s, {}, Failure::protocol,
       {{8, "\x03\xea"}}},
      {"the connection ends without a close", "\x81\x02" "hi"s, {"hi"}, Failure::reset, {}},
  };
  for (const auto& c : cases) {
    Pair pair;
    pair.write(c.frames);
    ::shutdown(pair.raw_end.get(), SHUT_WR);
    ws::Session session(std::move(pair.session_end), ws::Role::client, "", 8);
    std::vector<std::string> messages;
    auto end = failure_of([&] {
      while (true) messages.push_back(session.receive(std::nullopt));
    });
    EXPECT_EQ(messages, c.messages) << c.name;
    EXPECT_EQ(end, c.end) << c.name;
    EXPECT_EQ(frames_sent(pair.raw_end.get()), c.answers) << c.name;
    EXPECT_EQ(failure_of([&] { session.receive(std::nullopt); }), c.end) << c.name << ", read again";
  }
}

TEST(WebSocket, APingIsAnsweredWhileAMessageIsAwaited) {
  Pair pair;
  ws::Session session(std::move(pair.session_end), ws::Role::client, "", 64);
  pair.write("\x01\x02" "ab" "\x89\x04" "ping" "\x80\x02" "cd"s);
  EXPECT_EQ(session.receive(std::nullopt), "abcd");
  EXPECT_EQ(frames_sent(pair.raw_end.get()), (std::vector<Frame>{{10, "ping"}}));
}

TEST(WebSocket, WhatFollowedTheHeadIsReadFirst) {
  Pair pair;
  pair.write("\x81\x05" "world"s);
  ws::Session session(std::move(pair.session_end), ws::Role::client, "\x81\x05" "hello"s, 64);
  EXPECT_EQ(session.receive(std::nullopt), "hello");
  EXPECT_EQ(session.receive(std::nullopt), "world");
}

TEST(WebSocket, AWaitPastItsDeadlineTimesOut) {
  Pair pair;
  ws::Session session(std::move(pair.session_end), ws::Role::client, "", 64);
  EXPECT_EQ(failure_of([&] { session.receive(ws::Clock::now()); }), Failure::timed_out);
}

TEST(WebSocket, MessagesCrossBothWaysBeyondTheSocketsBuffer) {
  int ends[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, ends), 0);
  const std::string large(4u << 20, 'x');
  ws::Session client(base::Fd(ends[0]), ws::Role::client, "", 8u << 20);
  ws::Session server(base::Fd(ends[1]), ws::Role::server, "", 8u << 20);
  std::string heard;
  std::thread serving([&] {
    heard = server.receive(std::nullopt);
    server.send("réponse", std::nullopt);
  });
  client.send(large, std::nullopt);
  EXPECT_EQ(client.receive(std::nullopt), "réponse");
  serving.join();
  EXPECT_EQ(heard, large);
}

TEST(WebSocket, SendingAfterThePeerStoppedReadingFails) {
  Pair pair;
  ws::Session session(std::move(pair.session_end), ws::Role::client, "", 64);
  pair.raw_end.reset();
  EXPECT_EQ(failure_of([&] { session.send("hello", std::nullopt); }), Failure::broken_pipe);
}

}  // namespace
