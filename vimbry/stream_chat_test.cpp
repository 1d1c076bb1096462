#include "build_paths.h"
#include "vimbry/stream_chat.h"

#include <gtest/gtest.h>

#include "vimbry/test_binary.h"
#include "vimbry/test_fm_server.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

// The streamed chat of the real entry on a scripted model, the main program's side played by
// the test (its message and answer lines on standard input) and the local model server by a
// fake one on the port the simulated Mac gives it.
class StreamedChat : public FmServerHome {
 protected:
  // Every output line read back as JSON.
  std::vector<base::Json> chat(const std::vector<std::string>& lines, base::Json script) {
    std::string input;
    for (const auto& line : lines) input += line + "\n";
    auto run = runScripted(root, {"--chat", "--stream", "--disclaimed"}, input, std::move(script));
    EXPECT_EQ(run.exit_code, 0) << run.err;
    std::vector<base::Json> out;
    for (const auto& line : base::text::split(run.out, "\n")) {
      if (!line.empty()) out.push_back(base::parse_json(line));
    }
    EXPECT_TRUE(run.out.ends_with("{\"end\":true}\n")) << run.out;
    return out;
  }

  static std::string message(const std::string& typedWords, base::Json turns = base::Json::array()) {
    base::Json chat = {{"instructions", "Be brief."},
                       {"turns", std::move(turns)},
                       {"message", "My message: " + typedWords + "\n\n(Now: Monday 9:00)"}};
    return base::dump(chat, {.compact = true, .ensure_ascii = false});
  }

  bool logged(std::string_view text) { return debugText().find(text) != std::string::npos; }


  static std::vector<std::string> kinds(const base::Json& request) {
    std::vector<std::string> names;
    for (const auto& e : request["transcript"]) names.push_back(e["kind"]);
    return names;
  }

  static const base::Json end;
};

const base::Json StreamedChat::end = {{"end", true}};

base::Json status(const std::string& text) { return {{"status", text}}; }

TEST_F(StreamedChat, OverflowRetriesOnceWithoutTheConversationThenHandsToTheLocalServer) {
  base::Json turns = base::Json::array({base::Json::array({"first", "One."}),
                                        base::Json::array({"odd turn"}),
                                        base::Json::array({"second", "Two."})});
  auto out = chat({message("tell me the weather at length", turns)},
                  {{"turns",
                    {{{"error", "exceededContextWindowSize"}, {"message", "Content contains 5000 tokens"}},
                     {{"error", "exceededContextWindowSize"}, {"message", "Content contains 4500 tokens"}}}}});
  EXPECT_EQ(out, (std::vector<base::Json>{status("Thinking with Private Cloud Compute…"), "Hello",
                                          "Hello from the cloud", end}));

  auto requests = modelRequests(root);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(kinds(requests[0]),
            (std::vector<std::string>{"instructions", "prompt", "response", "prompt", "response", "prompt"}));
  EXPECT_EQ(kinds(requests[1]), (std::vector<std::string>{"instructions", "prompt"}));

  auto sent = server->chatRequests();
  ASSERT_EQ(sent.size(), 1u);
  base::Json body = base::parse_json(sent[0]);
  EXPECT_EQ(body["model"], "pcc");
  EXPECT_EQ(body["stream"], true);
  EXPECT_EQ(body.size(), 3u);
  EXPECT_EQ(body["messages"],
            base::Json::parse(R"js([{"role":"system","content":"Be brief."},
              {"role":"user","content":"first"},{"role":"assistant","content":"One."},
              {"role":"user","content":"second"},{"role":"assistant","content":"Two."},
              {"role":"user","content":"My message: tell me the weather at length\n\n(Now: Monday 9:00)"}])js"));

  EXPECT_TRUE(logged("on-device window exceeded, again without the conversation: exceededContextWindowSize"))
      << debugText();
  EXPECT_TRUE(logged("session on SystemLanguageModel (on device), 5 entries"));
  EXPECT_TRUE(logged("session on SystemLanguageModel (on device), 1 entries"));
  EXPECT_TRUE(logged("Private Cloud Compute: fm (entitled: false)"));
  EXPECT_TRUE(logged("Private Cloud Compute via fm serve, 7 messages"));
  EXPECT_TRUE(logged("fm serve (Private Cloud Compute) replied: Hello from the cloud"));
}

TEST_F(StreamedChat, OverflowWithoutAnyRouteTellsTheRetrysErrorAndAFailedServerTellsTooLong) {
  base::Json overflowTwice = {
      {"turns",
       {{{"error", "exceededContextWindowSize"}, {"message", "first"}},
        {{"error", "exceededContextWindowSize"}, {"message", "second"}},
        {{"error", "exceededContextWindowSize"}, {"message", "third"}},
        {{"error", "exceededContextWindowSize"}, {"message", "fourth"}}}}};
  server->setHealth(200, FakeFmServer::notReady);
  server->setChat(429, "{\"error\":\n\"slow down\"}");
  base::Json turns = base::Json::array({base::Json::array({"first", "One."})});
  // The start is declined: no route, so the retry's own overflow is told.
  auto out = chat({message("weather please", turns), "no",
                   message("weather please. Answer in Hebrew.", turns), "no"},
                  overflowTwice);
  ASSERT_EQ(out.size(), 6u);
  EXPECT_EQ(out[0]["confirm"]["title"], "Orvessa: start Private Cloud Compute?");
  EXPECT_EQ(out[0]["confirm"]["details"],
            "This needs Apple's fm serve running in Terminal. Orvessa will open a Terminal window "
            "running:\n\nfm serve --port " + std::to_string(server->port));
  EXPECT_EQ(out[0]["confirm"]["button"], "Open Terminal");
  EXPECT_EQ(out[1], (base::Json{{"error", "exceededContextWindowSize(debugDescription: \"second\")"}}));
  EXPECT_EQ(out[2], end);
  // The next message asks afresh, in its own language.
  EXPECT_EQ(out[3]["confirm"]["title"], "Orvessa: להפעיל את Private Cloud Compute?");
  EXPECT_EQ(out[3]["confirm"]["button"], "פתח Terminal");
  EXPECT_EQ(out[4], (base::Json{{"error", "exceededContextWindowSize(debugDescription: \"fourth\")"}}));
  EXPECT_EQ(out[5], end);
  EXPECT_TRUE(logged("Private Cloud Compute: none (entitled: false)"));
  EXPECT_TRUE(server->chatRequests().empty());

  // A server that is up but fails the completion: the user is told the message is too long.
  server->setHealth(200, FakeFmServer::ready);
  auto failed = chat({message("weather please", turns), message("weather please. Answer in Hebrew.", turns)},
                     overflowTwice);
  EXPECT_EQ(failed,
            (std::vector<base::Json>{
                status("Thinking with Private Cloud Compute…"),
                {{"error", "This is too long for Apple's on-device model, and Private Cloud Compute isn't "
                           "available to this build. Try a shorter message or a new chat."}},
                end, status("חושב עם Private Cloud Compute…"),
                {{"error", "זה ארוך מדי למודל של אפל במכשיר, ו-Private Cloud Compute לא זמין בגרסה הזו. נסה "
                           "הודעה קצרה יותר או צ'אט חדש."}},
                end}));
  EXPECT_TRUE(logged("fm serve failed: {\"error\":\"slow down\"}")) << debugText();
}

TEST_F(StreamedChat, ARefusalAfterAnAllowedActionIsToldWithoutTheCloud) {
  auto out = chat({message("remind me to water the plants"), "yes"},
                  {{"turns",
                    {{{"toolCalls", {{{"name", "reminders"}, {"arguments", base::Json::object()}}}}},
                     {{"error", "refusal"}, {"message", "It will not"}}}}});
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out[0], status("Acting"));
  EXPECT_EQ(out[1]["confirm"]["title"], "Act now?");
  EXPECT_EQ(out[2], (base::Json{{"error", "refusal(debugDescription: \"It will not\")"}}));
  EXPECT_EQ(out[3]["cards"].size(), 1u);
  EXPECT_EQ(out[4], end);
  EXPECT_EQ(server->healthChecks, 0);
  EXPECT_FALSE(logged("Private Cloud Compute"));
  EXPECT_EQ(modelRequests(root).size(), 2u);
}

TEST_F(StreamedChat, EachMessageStartsFromACleanReset) {
  std::string events;
  for (int i = 1; i <= 7; ++i) events += (i == 1 ? "Next: Meeting " : "Later: Meeting ") + std::to_string(i) + "\n";
  base::files::write_atomic(root / "events.txt", events);
  auto out = chat(
      {message("remind me to buy milk"), "yes",      // acts, fetches a picture, makes a card
       message("meeting 3 ahead"),                    // shows more meetings for this message only
       message("any events coming up?"),              // the usual number of meetings
       message("what's the weather"),                 // refused: no action allowed in this one
       "not a chat message",
       message("what's the weather")},                // the route is looked up again
      {{"turns",
        {{{"toolCalls", {{{"name", "reminders"}, {"arguments", base::Json::object()}}}}},
         {{"text", "Done."}},
         {{"toolCalls", {{{"name", "getEvents"}, {"arguments", {{"when", "next"}}}}}}},
         {{"text", "Five coming up."}},
         {{"error", "refusal"}},
         {{"error", "guardrailViolation"}}}}});

  std::vector<std::vector<base::Json>> messages(1);
  for (const auto& line : out) {
    messages.back().push_back(line);
    if (line == end) messages.emplace_back();
  }
  messages.pop_back();
  ASSERT_EQ(messages.size(), 6u) << base::dump(out);

  ASSERT_EQ(messages[0].size(), 6u);
  EXPECT_EQ(messages[0][2], "Done.");
  EXPECT_EQ(messages[0][3], "Done.\n\n![](file:///tmp/kelbrin-test.png)");
  EXPECT_EQ(messages[0][4]["cards"].size(), 1u);

  ASSERT_EQ(messages[1].size(), 3u);
  EXPECT_EQ(messages[1][1]["cards"][0]["title"], "Later: Meeting 3");

  // Five meetings, no picture of the first message and none of its cards.
  ASSERT_EQ(messages[2].size(), 3u) << base::dump(messages[2]);
  EXPECT_EQ(messages[2][0], "Five coming up.");
  EXPECT_EQ(messages[2][1]["cards"].size(), 5u);

  EXPECT_EQ(messages[3], (std::vector<base::Json>{status("Thinking with Private Cloud Compute…"), "Hello",
                                                  "Hello from the cloud", end}));
  ASSERT_EQ(messages[4].size(), 2u);
  EXPECT_TRUE(messages[4][0].contains("error"));
  EXPECT_EQ(messages[5], messages[3]);

  EXPECT_TRUE(logged("on-device model gave no answer, trying Private Cloud Compute: refusal"));
  EXPECT_TRUE(logged("on-device model gave no answer, trying Private Cloud Compute: guardrailViolation"));
  // One look-up for each message that needed the cloud.
  EXPECT_EQ(server->healthChecks, 4);  // each: the look-up, then the check before the completion
}

// The one failure that ends the loop: a picture the system's model cannot read.
TEST_F(StreamedChat, APictureBeforeItsSystemEndsTheChat) {
  base::Json chat = base::parse_json(message("what is in this picture"));
  chat["image"] = (root / "picture.png").string();
  auto run = runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY,
                        .flags = {"--chat", "--stream", "--disclaimed"},
                        .input = base::dump(chat) + "\n" + message("and then?") + "\n",
                        .environment = {{"KELBRIN_FM_SCRIPT",
                                         writeScript(root, {{"os", "26.4"}, {"turns", {{{"text", "Never."}}}}})}}});
  EXPECT_EQ(run.exit_code, 2);
  EXPECT_EQ(run.err, "Apple's model reads pictures from macOS 27 on\n");
  EXPECT_EQ(run.out, "");
}

}  // namespace
}  // namespace vimbry
