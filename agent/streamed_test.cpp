#include "agent/streamed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <fmt/format.h>

#include "agent/gateway.h"
#include "agent/time_text.h"
#include "agent/transport.h"
#include "base/text.h"
#include "core/debug_log.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using testing::FakeVendor;
using testing::VendorReply;
namespace anthropic = testing::anthropic;
namespace chat = testing::chat;
namespace responses = testing::responses;

std::string api_path(const std::string& api) {
  return api == "anthropic" ? "/v1/messages" : api == "responses" ? "/v1/responses" : "/v1/chat/completions";
}

base::Json tool_spec(const std::string& name) {
  return {{"name", name},
          {"description", "Finds " + name},
          {"parameters",
           {{"type", "object"},
            {"required", {"query"}},
            {"additionalProperties", false},
            {"properties", {{"query", {{"type", "string"}, {"description", "words"}}}}}}}};
}

// One chat turn through the real revise, with everything it was given and gave recorded.
class Streamed : public testing::TempHomeTest {
 protected:
  // Over TLS, as to a real vendor, so that connections are kept as they are there.
  void SetUp() override { set_extra_ca_file(vendor.ca_file()); }
  void TearDown() override { set_extra_ca_file(""); }

  base::Json config(const std::string& api) const {
    return {{"vendor", api == "anthropic" ? "anthropic" : "openai"},
            {"url", vendor.url(api_path(api))},
            {"model", api == "anthropic" ? "claude-sonnet-4-5" : "gpt-5-mini"},
            {"reasoning_effort", ""}};
  }

  std::string run(const std::string& api, const std::string& message = "What's new?") {
    ReviseOptions o;
    o.prompt = "Be brief.";
    o.turns = std::vector<Turn>{};
    o.timeout = 5;
    o.on_text = [this](const std::string& so_far) {
      std::lock_guard lock(mu);
      partials.push_back(so_far);
      if (cancel_at && so_far.find(*cancel_at) != std::string::npos) throw Cancelled();
    };
    o.tools = tools;
    o.run_tool = [this](const std::string& name, const base::Json& args, const Status& status) {
      status("Looking…");
      {
        std::lock_guard lock(mu);
        ran.emplace_back(name, args);
      }
      return result(name, args);
    };
    o.steered = [this] { return std::exchange(typed, {}); };
    return revise(message, config(api), "key", o);
  }

  std::vector<std::string> partials_copy() {
    std::lock_guard lock(mu);
    return partials;
  }

  FakeVendor vendor{FakeVendor::Scheme::Https};
  std::mutex mu;
  std::vector<std::string> partials;
  std::vector<std::pair<std::string, base::Json>> ran;
  std::shared_ptr<ToolList> tools = std::make_shared<ToolList>(std::vector<base::Json>{tool_spec("search")});
  std::function<ToolResult(const std::string&, const base::Json&)> result =
      [](const std::string&, const base::Json&) { return ToolResult("found it"); };
  std::vector<std::string> typed;
  std::optional<std::string> cancel_at;
};

// ---- A plain streamed reply in each dialect

struct PlainCase {
  std::string api;
  VendorReply reply;
};

class PlainReply : public Streamed, public ::testing::WithParamInterface<PlainCase> {};

TEST_P(PlainReply, GrowsInPartialsAndEndsWhole) {
  vendor.reply(GetParam().reply);
  tools = nullptr;
  EXPECT_EQ(run(GetParam().api), "Hello, world!");
  auto seen = partials_copy();
  ASSERT_GE(seen.size(), 2u);
  EXPECT_EQ(seen.front(), "Hello");
  EXPECT_EQ(seen.back(), "Hello, world!");  // the em dash went on the way
  base::Json body = vendor.last().json();
  EXPECT_EQ(body["stream"], true);
  EXPECT_FALSE(body.contains("tools"));
  if (GetParam().api == "chat") {
    EXPECT_EQ(body["stream_options"]["include_usage"], true);
  }
  if (GetParam().api == "anthropic") {
    EXPECT_EQ(body["cache_control"]["type"], "ephemeral");
    EXPECT_FALSE(body.contains("context_management"));
    EXPECT_FALSE(vendor.last().has_header("anthropic-beta"));
  }
}

TEST_P(PlainReply, SameWithTheDebugLogOff) {
  // Without the log, plain text deltas take the quick reading.
  core::set_debug(false);
  vendor.reply(GetParam().reply);
  tools = nullptr;
  std::string reply = run(GetParam().api);
  core::set_debug(true);
  EXPECT_EQ(reply, "Hello, world!");
  EXPECT_EQ(partials_copy().front(), "Hello");
}

INSTANTIATE_TEST_SUITE_P(
    Dialects, PlainReply,
    ::testing::Values(
        PlainCase{"anthropic",
                  anthropic::Stream().ping().text({"Hello", " — ", "world!"}).stop("end_turn").reply()},
        PlainCase{"chat", chat::Stream().text({"Hello", " — ", "world!"}).finish("stop").usage(9, 3).done().reply()},
        PlainCase{"responses",
                  responses::Stream().reasoning("rs_1").text({"Hello", " — ", "world!"}).completed().reply()}),
    [](const ::testing::TestParamInfo<PlainCase>& info) { return info.param.api; });

// ---- A tool round in each dialect

TEST_F(Streamed, AnthropicToolRoundSendsTheTurnBackAsItCame) {
  vendor.reply({anthropic::Stream()
                    .thinking("They want news.", "sig-1")
                    .text({"Let me look."})
                    .tool_use("toolu_1", "search", {"{\"qu", "ery\": \"news\"}"})
                    .stop("tool_use")
                    .reply(),
                anthropic::Stream().text({"Nothing new."}).stop("end_turn").reply()});
  EXPECT_EQ(run("anthropic"), "Let me look.\n\nNothing new.");
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].second, (base::Json{{"query", "news"}}));
  base::Json second = vendor.last().json();
  const auto& messages = second["messages"];
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[1], base::parse_json(R"j({"role": "assistant", "content": [
      {"type": "thinking", "thinking": "They want news.", "signature": "sig-1"},
      {"type": "text", "text": "Let me look."},
      {"type": "tool_use", "id": "toolu_1", "name": "search", "input": {"query": "news"}}]})j"));
  EXPECT_EQ(messages[2], base::parse_json(R"j({"role": "user", "content": [
      {"type": "tool_result", "tool_use_id": "toolu_1", "content": "found it"}]})j"));
  EXPECT_EQ(vendor.last().header("anthropic-beta"), "context-management-2025-06-27");
  EXPECT_EQ(second["context_management"]["edits"][0]["type"], "clear_tool_uses_20250919");
  // The status of the running tool showed under the text so far.
  auto seen = partials_copy();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Let me look.\n\n*Looking…*"), seen.end());
}

TEST_F(Streamed, ChatToolCallSplitOverEventsIsOneCall) {
  vendor.reply({chat::Stream()
                    .tool_call(0, "call_1", "search", {"{\"qu", "ery\"", ": \"news\"}"})
                    .finish("tool_calls")
                    .usage(10, 2)
                    .done()
                    .reply(),
                chat::Stream().text({"All quiet."}).finish("stop").done().reply()});
  EXPECT_EQ(run("chat"), "All quiet.");
  ASSERT_EQ(ran.size(), 1u);
  EXPECT_EQ(ran[0].second, (base::Json{{"query", "news"}}));
  const base::Json sent = vendor.last().json();
  const auto& messages = sent["messages"];
  ASSERT_EQ(messages.size(), 4u);  // system, user, assistant, tool
  EXPECT_EQ(messages[2], base::parse_json(R"j({"role": "assistant", "content": null,
      "tool_calls": [{"id": "call_1", "type": "function",
                      "function": {"name": "search", "arguments": "{\"query\": \"news\"}"}}]})j"));
  EXPECT_EQ(messages[3], base::parse_json(
                             R"j({"role": "tool", "tool_call_id": "call_1", "content": "found it"})j"));
  EXPECT_EQ(vendor.requests()[0].json()["tools"][0],
            (base::Json{{"type", "function"}, {"function", tool_spec("search")}}));
}

TEST_F(Streamed, ResponsesRoundKeepsReasoningAndSendsOutputs) {
  result = [](const std::string&, const base::Json&) { return ToolResult("see", "PNGDATA"); };
  vendor.reply({responses::Stream()
                    .reasoning("rs_1")
                    .function_call("call_7", "search", {"{\"query\":", " \"x\"}"})
                    .completed()
                    .reply(),
                responses::Stream().text({"Here."}).completed().reply()});
  EXPECT_EQ(run("responses"), "Here.");
  const base::Json sent = vendor.last().json();
  const auto& input = sent["input"];
  ASSERT_EQ(input.size(), 6u);  // system, user, reasoning, call, output, picture
  EXPECT_EQ(input[2]["type"], "reasoning");
  EXPECT_EQ(input[3]["type"], "function_call");
  EXPECT_EQ(input[4], base::parse_json(
                          R"j({"type": "function_call_output", "call_id": "call_7", "output": "see"})j"));
  EXPECT_EQ(input[5], base::parse_json(R"j({"role": "user", "content": [
      {"type": "input_image", "image_url": "data:image/png;base64,UE5HREFUQQ=="}]})j"));
  base::Json offered = vendor.requests()[0].json()["tools"][0];
  EXPECT_EQ(offered["type"], "function");
  EXPECT_EQ(offered["name"], "search");
  EXPECT_EQ(offered["parameters"], tool_spec("search")["parameters"]);
}

// ---- Calls, results and rounds

TEST_F(Streamed, ThirdIdenticalCallIsRefusedWhateverTheKeyOrder) {
  tools->add(tool_spec("other"));
  auto call_round = [](const std::string& id, const std::string& args) {
    return chat::Stream().tool_call(0, id, "search", {args}).finish("tool_calls").done().reply();
  };
  vendor.reply({call_round("c1", R"({"query": "a", "n": 1})"),
                call_round("c2", R"({"n": 1, "query": "a"})"),
                call_round("c3", R"({"query": "a", "n": 1})"),
                chat::Stream().text({"ok"}).finish("stop").done().reply()});
  EXPECT_EQ(run("chat"), "ok");
  EXPECT_EQ(ran.size(), 2u);
  EXPECT_EQ(vendor.last().json()["messages"].back()["content"],
            "Not run: called 2 times already with these arguments. Use what it gave, or try "
            "something else.");
}

TEST_F(Streamed, LongResultIsCutWithANote) {
  result = [](const std::string&, const base::Json&) { return ToolResult(std::string(30001, 'x')); };
  vendor.reply({chat::Stream().tool_call(0, "c1", "search", {"{}"}).finish("tool_calls").reply(),
                chat::Stream().text({"ok"}).reply()});
  run("chat");
  EXPECT_EQ(vendor.last().json()["messages"].back()["content"],
            std::string(30000, 'x') +
                "\n\n(Cut: 1 more characters left out. Ask the tool for less, a narrower query or "
                "one item, to see them.)");
}

TEST_F(Streamed, CallsOfARoundRunSideBySideAndMayAddTools) {
  std::mutex m;
  std::condition_variable cv;
  int started = 0;
  result = [&](const std::string& name, const base::Json&) {
    std::unique_lock lock(m);
    ++started;
    cv.notify_all();
    // Each waits for the other: only calls that run at once get past this.
    bool both = cv.wait_for(lock, std::chrono::seconds(5), [&] { return started == 2; });
    if (name == "search") tools->add(tool_spec("loaded"));
    return ToolResult(both ? "together" : "alone");
  };
  vendor.reply({anthropic::Stream()
                    .tool_use("t1", "search", {"{\"query\": \"a\"}"})
                    .tool_use("t2", "search", {"{\"query\": \"b\"}"})
                    .stop("tool_use")
                    .reply(),
                anthropic::Stream().text({"done"}).stop("end_turn").reply()});
  EXPECT_EQ(run("anthropic"), "done");
  base::Json second = vendor.last().json();
  EXPECT_EQ(second["messages"].back()["content"][0]["content"], "together");
  EXPECT_EQ(second["messages"].back()["content"][1]["content"], "together");
  std::vector<std::string> names;
  for (const auto& t : second["tools"]) names.push_back(t["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"web_search", "web_fetch", "search", "loaded", "loaded"}));
}

TEST_F(Streamed, ToolFailureEndsTheReplyAfterTheRound) {
  std::atomic<int> finished{0};
  result = [&](const std::string&, const base::Json& args) -> ToolResult {
    if (args["query"] == "bad") throw std::runtime_error("tool broke");
    ++finished;
    return ToolResult("fine");
  };
  vendor.reply(anthropic::Stream()
                   .tool_use("t1", "search", {"{\"query\": \"bad\"}"})
                   .tool_use("t2", "search", {"{\"query\": \"good\"}"})
                   .stop("tool_use")
                   .reply());
  EXPECT_THROW(run("anthropic"), std::runtime_error);
  EXPECT_EQ(finished, 1);
  EXPECT_EQ(vendor.requests().size(), 1u);
}

struct RoundsCase {
  std::string name;
  std::string message;
  std::string result;
  std::string line;
};

class RoundsOut : public Streamed, public ::testing::WithParamInterface<RoundsCase> {};

TEST_P(RoundsOut, InTheReplysLanguage) {
  const RoundsCase& c = GetParam();
  result = [&](const std::string&, const base::Json&) { return ToolResult(c.result); };
  std::atomic<int> n{0};
  vendor.answer_rest([&](const testing::VendorRequest&) {
    int i = ++n;
    return anthropic::Stream()
        .tool_use(fmt::format("t{}", i), "search",
                  {fmt::format(R"({{"query": "{} {}"}})", c.message, i)})
        .stop("tool_use")
        .reply();
  });
  EXPECT_EQ(run("anthropic", c.message), c.line);
  EXPECT_EQ(vendor.requests().size(), 25u);
  EXPECT_EQ(partials_copy().back(), c.line);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, RoundsOut,
    ::testing::Values(
        RoundsCase{"English", "What's new today?", "Nothing found in the messages.",
                   "*Stopped after 25 rounds of tools. Say \"go on\" to continue.*"},
        RoundsCase{"Hebrew", "מה חדש היום?", "לא נמצא דבר בהודעות.",
                   "*עצרתי אחרי 25 סבבים של כלים. כתוב \"המשך\" כדי להמשיך.*"}),
    [](const ::testing::TestParamInfo<RoundsCase>& info) { return info.param.name; });

TEST_F(Streamed, MessageTypedDuringToolsReachesTheNextRequest) {
  for (const std::string api : {"anthropic", "chat"}) {
    std::atomic<int> n{0};
    vendor.answer_rest([&](const testing::VendorRequest&) {
      if (++n == 1) {
        typed = {"also check mail"};
        return api == "anthropic"
                   ? anthropic::Stream().tool_use("t1", "search", {"{}"}).stop("tool_use").reply()
                   : chat::Stream().tool_call(0, "c1", "search", {"{}"}).finish("tool_calls").reply();
      }
      return api == "anthropic" ? anthropic::Stream().text({"ok"}).stop("end_turn").reply()
                                : chat::Stream().text({"ok"}).finish("stop").reply();
    });
    EXPECT_EQ(run(api), "ok");
    const std::string wrapped =
        "(Written by the user while you worked, after the message above: also check mail)";
    const base::Json sent = vendor.last().json();
    const auto& last = sent["messages"].back();
    if (api == "anthropic") {
      EXPECT_EQ(last["content"].back(), (base::Json{{"type", "text"}, {"text", wrapped}}));
      EXPECT_EQ(last["content"][0]["type"], "tool_result");
    } else {
      EXPECT_EQ(last, (base::Json{{"role", "user"}, {"content", wrapped}}));
    }
  }
}

TEST_F(Streamed, PausedTurnIsContinuedAtOnce) {
  std::vector<std::string> web;
  vendor.reply({anthropic::Stream()
                    .server_tool_use("srvtoolu_1", "weather")
                    .text({"Searching."})
                    .stop("pause_turn")
                    .reply(),
                anthropic::Stream()
                    .cited_text("Sunny.", {{"type", "web_search_result_location"},
                                           {"url", "https://example.com/"},
                                           {"cited_text", "sunny"}})
                    .tool_use("t1", "search", {"{\"query\": \"x\"}"})
                    .stop("tool_use")
                    .reply(),
                anthropic::Stream().text({"Done."}).stop("end_turn").reply()});
  EXPECT_EQ(run("anthropic"), "Searching.\n\nSunny.\n\nDone.");
  auto seen = vendor.requests();
  ASSERT_EQ(seen.size(), 3u);
  const base::Json second = seen[1].json();
  const auto& continued = second["messages"];
  EXPECT_EQ(continued.back()["role"], "assistant");
  EXPECT_EQ(continued.back()["content"][0]["type"], "server_tool_use");
  EXPECT_EQ(continued.back()["content"][0]["input"], (base::Json{{"query", "weather"}}));
  const base::Json last = seen[2].json();
  const auto& third = last["messages"];
  EXPECT_EQ(third[third.size() - 2]["content"][0]["citations"][0]["cited_text"], "sunny");
  // Told once per round that read the web; its own calls ran from the continuation.
  std::vector<std::string> names;
  for (const auto& [name, args] : ran) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"web_search", "search"}));
}

TEST_F(Streamed, AnthropicServerToolsReplaceTheWebTools) {
  tools = std::make_shared<ToolList>(
      std::vector<base::Json>{tool_spec("searchWeb"), tool_spec("search"), tool_spec("readPage")});
  vendor.reply(anthropic::Stream().text({"hi"}).stop("end_turn").reply());
  run("anthropic");
  const base::Json sent = vendor.last().json();
  const auto& offered = sent["tools"];
  ASSERT_EQ(offered.size(), 3u);
  EXPECT_EQ(offered[0]["type"], "web_search_20250305");  // claude-sonnet-4-5 is not newer
  EXPECT_EQ(offered[0]["max_uses"], 5);
  EXPECT_EQ(offered[1], (base::Json{{"type", "web_fetch_20250910"}, {"name", "web_fetch"},
                                    {"max_uses", 5}}));
  EXPECT_EQ(offered[2], (base::Json{{"name", "search"}, {"description", "Finds search"},
                                    {"input_schema", tool_spec("search")["parameters"]}}));
  EXPECT_EQ(offered[0].contains("user_location"), detail::_zone().find('/') != std::string::npos);
}

// ---- Ends that are not answers

TEST_F(Streamed, RefusalWithoutTextSaysSo) {
  tools = nullptr;
  vendor.reply(anthropic::Stream().stop("refusal").reply());
  EXPECT_EQ(run("anthropic"), "(Claude declined to answer this.)");
}

struct FailCase {
  std::string name;
  std::string api;
  VendorReply reply;
  std::string kind;  // "filtered" or "error"
  std::string says;
};

class StreamFailure : public Streamed, public ::testing::WithParamInterface<FailCase> {};

TEST_P(StreamFailure, EndsTheReply) {
  const FailCase& c = GetParam();
  vendor.reply(c.reply);
  try {
    run(c.api);
    FAIL() << "answered";
  } catch (const Filtered& e) {
    EXPECT_EQ(c.kind, "filtered");
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    EXPECT_LE(base::text::length(e.what()), 300u);
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(c.kind, "error");
    EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StreamFailure,
    ::testing::Values(
        FailCase{"AnthropicErrorEvent", "anthropic",
                 anthropic::Stream().text({"Hi"}).error("Overloaded").reply(), "error", "Overloaded"},
        FailCase{"ChatContentFilter", "chat",
                 chat::Stream().text({"Hi"}).finish("content_filter").reply(), "filtered",
                 "content_filter"},
        FailCase{"ResponsesContentFilter", "responses",
                 responses::Stream().text({"Hi"}).incomplete("content_filter").reply(), "filtered",
                 "content_filter"},
        FailCase{"ResponsesFailed", "responses", responses::Stream().failed("boom").reply(),
                 "error", "boom"},
        FailCase{"ResponsesErrorEvent", "responses", responses::Stream().error("bad key").reply(),
                 "error", "bad key"}),
    [](const ::testing::TestParamInfo<FailCase>& info) { return info.param.name; });

TEST_F(Streamed, MalformedEventsEndTheReplyWithAnError) {
  tools = nullptr;
  auto with = [](std::vector<std::string> extra) {
    VendorReply reply = anthropic::Stream().text({"Hi"}).reply();
    reply.events.insert(reply.events.end(), extra.begin(), extra.end());
    return reply;
  };
  // Odd but well-formed events are taken in stride.
  vendor.reply(with({testing::sse("content_block_delta", {{"type", "content_block_delta"}, {"index", 4}}),
                     testing::sse("content_block_start", {{"type", "content_block_start"}, {"index", 5}}),
                     testing::sse("content_block_delta",
                                  {{"type", "content_block_delta"}, {"index", 6},
                                   {"delta", {{"type", "future_delta"}}}}),
                     testing::sse("", 42),
                     anthropic::Stream().stop("end_turn").events().back()}));
  EXPECT_EQ(run("anthropic"), "Hi");
  // An event without its block index, or a line that is no JSON, ends the reply.
  for (const std::string& bad :
       {testing::sse("content_block_delta", {{"type", "content_block_delta"}}),
        std::string("data: {not json\n\n")}) {
    vendor.reply(with({bad}));
    EXPECT_THROW(run("anthropic"), std::exception) << bad;
  }
}

// A value nested 100,000 deep, in an event or in a tool call's arguments, fails the reply as
// malformed, with the debug log on (which walks every event) and off.
TEST_F(Streamed, ValuesNestedTooDeepFailAsMalformedNotACrash) {
  const std::string deep = std::string(100'000, '[') + std::string(100'000, ']');
  for (bool debug_log : {true, false}) {
    core::set_debug(debug_log);
    VendorReply event = anthropic::Stream().text({"Hi"}).reply();
    event.events.push_back("event: content_block_delta\ndata: {\"type\": \"content_block_delta\", "
                           "\"index\": 0, \"delta\": " + deep + "}\n\n");
    vendor.reply(event);
    EXPECT_THROW(run("anthropic"), std::exception) << debug_log;
    vendor.reply(chat::Stream()
                     .tool_call(0, "call_1", "search", {"{\"query\": " + deep + "}"})
                     .finish("tool_calls")
                     .done()
                     .reply());
    EXPECT_THROW(run("chat"), std::exception) << debug_log;
    EXPECT_TRUE(ran.empty());
  }
  core::set_debug(true);
}

TEST_F(Streamed, ResponsesIncompleteForOtherReasonsIsNoError) {
  tools = nullptr;
  vendor.reply(responses::Stream().text({"Partial"}).incomplete("max_output_tokens").reply());
  EXPECT_EQ(run("responses"), "Partial");
}

TEST_F(Streamed, CancelledMidStreamLetsGoOfTheConnection) {
  tools = nullptr;
  cancel_at = "Hello";
  vendor.reply(anthropic::Stream().text({"Hel", "lo", " there"}).reply(/*hang=*/true));
  EXPECT_THROW(run("anthropic"), Cancelled);
  EXPECT_TRUE(vendor.wait_cut(1));  // the server saw its client go

  cancel_at.reset();
  vendor.reply(anthropic::Stream().text({"Again"}).stop("end_turn").reply());
  EXPECT_EQ(run("anthropic"), "Again");
  EXPECT_EQ(vendor.connections(), 2);  // the abandoned one was not kept

  vendor.reply(anthropic::Stream().text({"Kept"}).stop("end_turn").reply());
  EXPECT_EQ(run("anthropic"), "Kept");
  EXPECT_EQ(vendor.connections(), 2);  // a whole answer leaves its connection for the next
}

// ---- The room keeper

TEST(DropOldest, OldestResultsGoWhileTheRoomIsExceeded) {
  base::Json body = {{"messages", base::Json::array()}};
  std::vector<detail::Held> held;
  auto add = [&](std::size_t size, const std::string& key = "content") {
    body["messages"].push_back({{"role", "tool"}, {key, std::string(size, 'r')}});
    return detail::Held{"messages", body["messages"].size() - 1, key, size};
  };
  for (int i = 0; i < 5; ++i) detail::_drop_oldest(body, held, {add(30000)});
  detail::_drop_oldest(body, held, {add(30000)});  // 180000 in all
  EXPECT_EQ(body["messages"][0]["content"], std::string(DROPPED));
  for (int i = 1; i < 6; ++i) EXPECT_EQ(body["messages"][i]["content"].get<std::string>().size(), 30000u);

  // A picture counts 5000: with it, one more old result goes, never the new ones.
  body["messages"].push_back({{"role", "user"}, {"content", "picture"}});
  detail::_drop_oldest(body, held, {detail::Held{"messages", body["messages"].size() - 1, "content", PICTURE_SIZE}});
  EXPECT_EQ(body["messages"][1]["content"], std::string(DROPPED));
  EXPECT_EQ(body["messages"][2]["content"].get<std::string>().size(), 30000u);
  EXPECT_EQ(body["messages"][6]["content"], "picture");
}

}  // namespace
}  // namespace agent
