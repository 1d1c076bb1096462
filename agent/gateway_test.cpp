#include "agent/gateway.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "agent/transport.h"
#include "base/base64.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using testing::FakeVendor;
using testing::VendorReply;

TEST(NoDash, CommasForDashesAndLineStartsKeepTheirIndent) {
  struct Case {
    std::string text, want;
  } cases[] = {
      {"", ""},
      {"one—two", "one, two"},
      {"one — two", "one, two"},
      {"one \t—  two — three", "one, two, three"},
      {"— first\n  — second\nend —", "first\n  second\nend, "},
      {"```\na — b\n```", "```\na, b\n```"},  // code is not spared
      {"no dash – here", "no dash – here"},     // an en dash stays
  };
  for (const auto& c : cases) EXPECT_EQ(no_dash(c.text), c.want) << c.text;
}

TEST(ResponsesText, MessageTextsJoinedReasoningSkipped) {
  base::Json reply = base::parse_json(R"j({"output": [
    {"type": "reasoning", "content": [{"type": "output_text", "text": "no"}]},
    {"type": "message", "content": [{"type": "output_text", "text": "Hel"},
                                    {"type": "refusal", "refusal": "x"},
                                    {"type": "output_text", "text": "lo"}]},
    {"type": "message", "content": [{"type": "output_text", "text": "!"}]}]})j");
  EXPECT_EQ(detail::_responses_text(reply), "Hello!");
}

base::Json config(const std::string& vendor, const std::string& url, const std::string& effort = "") {
  return {{"vendor", vendor},
          {"url", url},
          {"model", vendor == "anthropic" ? "claude-opus-5" : "gpt-5-mini"},
          {"reasoning_effort", effort}};
}

struct BodyCase {
  std::string name;
  std::string vendor;
  std::string path;  // on the fake vendor
  std::string effort;
  std::string text;
  std::function<void(ReviseOptions&)> options;
  std::string body;  // the JSON expected, key order included
};

class RequestBody : public testing::TempHomeTest,
                    public ::testing::WithParamInterface<BodyCase> {
 protected:
  FakeVendor vendor;
};

TEST_P(RequestBody, AsSent) {
  const BodyCase& c = GetParam();
  const std::string api = c.vendor == "anthropic"                        ? "anthropic"
                          : c.path.find("/responses") != std::string::npos ? "responses"
                                                                           : "chat";
  vendor.reply(VendorReply::json(api == "anthropic"   ? testing::anthropic::message(" Done. ")
                                 : api == "responses" ? testing::responses::response("Done.")
                                                      : testing::chat::completion("Done.")));
  ReviseOptions options;
  if (c.options) c.options(options);
  EXPECT_EQ(revise(c.text, config(c.vendor, vendor.url(c.path), c.effort), "key-1", options),
            "Done.");
  auto sent = vendor.last();
  EXPECT_EQ(sent.json(), base::parse_json(c.body));
  if (api == "anthropic") {
    EXPECT_EQ(sent.header("x-api-key"), "key-1");
    EXPECT_EQ(sent.header("anthropic-version"), "2023-06-01");
    EXPECT_FALSE(sent.has_header("authorization"));
  } else {
    EXPECT_EQ(sent.header("authorization"), "Bearer key-1");
  }
}

const std::string PNG = std::string("\x89PNG\r\n\x1a\n", 8) + "pixels";

INSTANTIATE_TEST_SUITE_P(
    Cases, RequestBody,
    ::testing::Values(
        BodyCase{"AnthropicOneOffHasNoSystem", "anthropic", "/v1/messages", "", "hi",
                 [](ReviseOptions& o) { o.prompt = "Sum up: "; },
                 R"j({"model": "claude-opus-5", "max_tokens": 4000,
                     "output_config": {"effort": "low"},
                     "messages": [{"role": "user", "content": "Sum up: hi"}]})j"},
        BodyCase{"AnthropicEmptyChatHasSystem", "anthropic", "/v1/messages", "", "hi",
                 [](ReviseOptions& o) {
                   o.prompt = "Be kind.";
                   o.turns = std::vector<Turn>{};
                   o.effort = "medium";
                 },
                 R"j({"model": "claude-opus-5", "max_tokens": 16000,
                     "output_config": {"effort": "medium"},
                     "messages": [{"role": "user", "content": "hi"}],
                     "system": "Be kind."})j"},
        BodyCase{"AnthropicChatNotesOnlyWhenSaid", "anthropic", "/v1/messages", "", "and now?",
                 [](ReviseOptions& o) {
                   o.prompt = "";
                   o.turns = std::vector<Turn>{{"q1", "a1", "", "found X"}, {"q2", "a2"}};
                 },
                 R"j({"model": "claude-opus-5", "max_tokens": 16000,
                     "output_config": {"effort": "low"},
                     "messages": [
                       {"role": "user", "content": "q1\n\n(What your tools found for this, kept for follow ups:\nfound X)"},
                       {"role": "assistant", "content": "a1"},
                       {"role": "user", "content": "q2"},
                       {"role": "assistant", "content": "a2"},
                       {"role": "user", "content": "and now?"}]})j"},
        BodyCase{"RevisePromptTurnsHebrewForHebrewAndWraps", "anthropic", "/v1/messages", "",
                 "שלום לכולם", {},
                 R"j({"model": "claude-opus-5", "max_tokens": 4000,
                     "output_config": {"effort": "low"},
                     "messages": [{"role": "user", "content": )j" +
                     base::dump(std::string(core::REVISE_HEBREW_PROMPT) +
                                "Text:\n\"\"\"\nשלום לכולם\n\"\"\"") +
                     "}]}"},
        BodyCase{"OtherPromptWithHebrewIsLeftAlone", "anthropic", "/v1/messages", "",
                 "שלום", [](ReviseOptions& o) { o.prompt = "Translate: "; },
                 R"j({"model": "claude-opus-5", "max_tokens": 4000,
                     "output_config": {"effort": "low"},
                     "messages": [{"role": "user", "content": "Translate: שלום"}]})j"},
        BodyCase{"CompletionsWithEffort", "openai", "/v1/chat/completions", "low", "hi",
                 [](ReviseOptions& o) {
                   o.prompt = "Be brief.";
                   o.turns = std::vector<Turn>{};
                 },
                 R"j({"model": "gpt-5-mini",
                     "messages": [{"role": "system", "content": "Be brief."},
                                  {"role": "user", "content": "hi"}],
                     "stream": false, "reasoning_effort": "low"})j"},
        BodyCase{"CompletionsWithoutEffortHasNoKey", "groq", "/openai/v1/chat/completions", "",
                 "hi", [](ReviseOptions& o) { o.prompt = "P: "; },
                 R"j({"model": "gpt-5-mini",
                     "messages": [{"role": "user", "content": "P: hi"}], "stream": false})j"},
        BodyCase{"ResponsesEndpointWithTrailingSlash", "openai", "/v1/responses/", "high", "hi",
                 [](ReviseOptions& o) {
                   o.prompt = "Be brief.";
                   o.turns = std::vector<Turn>{};
                 },
                 R"j({"model": "gpt-5-mini",
                     "input": [{"role": "system", "content": "Be brief."},
                               {"role": "user", "content": "hi"}],
                     "reasoning": {"effort": "high"}})j"},
        BodyCase{"AnthropicPictureThenPrompt", "anthropic", "/v1/messages", "", "",
                 [](ReviseOptions& o) {
                   o.prompt = "Read it.";
                   o.png = {PNG};
                 },
                 R"j({"model": "claude-opus-5", "max_tokens": 4000,
                     "output_config": {"effort": "low"},
                     "messages": [{"role": "user", "content": [
                       {"type": "image", "source": {"type": "base64", "media_type": "image/png",
                                                    "data": "iVBORw0KGgpwaXhlbHM="}},
                       {"type": "text", "text": "Read it."}]}]})j"},
        BodyCase{"ResponsesPictureThenPrompt", "openai", "/v1/responses", "", "",
                 [](ReviseOptions& o) {
                   o.prompt = "Read it.";
                   o.png = {PNG};
                 },
                 R"j({"model": "gpt-5-mini", "input": [{"role": "user", "content": [
                       {"type": "input_image", "image_url": "data:image/png;base64,iVBORw0KGgpwaXhlbHM="},
                       {"type": "input_text", "text": "Read it."}]}]})j"},
        BodyCase{"CompletionsPicturesThenPrompt", "openai", "/v1/chat/completions", "", "",
                 [](ReviseOptions& o) {
                   o.prompt = "Read them.";
                   o.png = {PNG, PNG};
                 },
                 R"j({"model": "gpt-5-mini", "messages": [{"role": "user", "content": [
                       {"type": "image_url", "image_url": {"url": "data:image/png;base64,iVBORw0KGgpwaXhlbHM="}},
                       {"type": "image_url", "image_url": {"url": "data:image/png;base64,iVBORw0KGgpwaXhlbHM="}},
                       {"type": "text", "text": "Read them."}]}], "stream": false})j"}),
    [](const ::testing::TestParamInfo<BodyCase>& info) { return info.param.name; });

class Gateway : public testing::TempHomeTest {
 protected:
  FakeVendor vendor;
};

TEST_F(Gateway, RevisePromptWrapsTheEnglishText) {
  vendor.reply(VendorReply::json(testing::anthropic::message("Fixed — done")));
  EXPECT_EQ(revise("teh text", config("anthropic", vendor.url("/v1/messages")), "k"),
            "Fixed, done");
  EXPECT_EQ(vendor.last().json()["messages"][0]["content"],
            std::string(core::REVISE_PROMPT) + "Text:\n\"\"\"\nteh text\n\"\"\"");
}

TEST_F(Gateway, OneOffUsageIsCountedForTheModel) {
  vendor.reply(VendorReply::json(testing::chat::completion("ok")));
  revise("x", config("openai", vendor.url("/v1/chat/completions")), "k", {.prompt = "P"});
  std::ifstream usage(home / ".kelbrin_usage.json");
  std::stringstream text;
  text << usage.rdbuf();
  base::Json days = base::parse_json(text.str());
  ASSERT_EQ(days.size(), 1u);
  EXPECT_EQ(days.begin().value()["gpt-5-mini"], base::Json::array({12, 7}));
}

TEST_F(Gateway, AnswerWithoutTextIsAnError) {
  base::Json empty = testing::anthropic::message("");
  empty["content"] = base::Json::array();
  vendor.reply(VendorReply::json(empty));
  EXPECT_THROW(revise("x", config("anthropic", vendor.url("/v1/messages")), "k", {.prompt = "P"}),
               std::runtime_error);
}

TEST_F(Gateway, RefusedKeyReachesTheCallerWithItsStatus) {
  vendor.reply(VendorReply::error(401, "invalid x-api-key"));
  try {
    revise("x", config("anthropic", vendor.url("/v1/messages")), "bad", {.prompt = "P"});
    FAIL() << "answered";
  } catch (const HttpStatusError& e) {
    EXPECT_EQ(e.status, 401);
  }
}

}  // namespace
}  // namespace agent

namespace agent {
namespace {

// The stand-in vendor a developer runs the program against answers every dialect, one-off
// and streamed, through the real gateway.
TEST(EchoVendor, AnswersEveryDialectOneOffAndStreamed) {
  testing::TempHome home;
  FakeVendor vendor;
  vendor.answer_rest(testing::echo_reply);
  for (const std::string path : {"/v1/messages", "/v1/chat/completions", "/v1/responses"}) {
    base::Json settings = config(path == "/v1/messages" ? "anthropic" : "openai", vendor.url(path));
    EXPECT_EQ(revise("Where is my — umbrella?", settings, "k", {.prompt = ""}),
              "You said: Where is my, umbrella?")
        << path;
    std::string last;
    ReviseOptions streamed{.prompt = "Be brief.", .turns = std::vector<Turn>{}};
    streamed.on_text = [&](const std::string& so_far) { last = so_far; };
    EXPECT_EQ(revise("שלום לך", settings, "k", streamed), "You said: שלום לך") << path;
    EXPECT_EQ(last, "You said: שלום לך") << path;
  }
  base::HttpRequest health;
  health.url = vendor.url("/health");
  EXPECT_EQ(base::parse_json(base::http_request(health).body), testing::LOCAL_SERVER_HEALTH());
}

}  // namespace
}  // namespace agent
