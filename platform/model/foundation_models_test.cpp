#include "platform/model/foundation_models.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>

#include "base/files.h"
#include "base/text.h"
#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"

namespace platform::fm {
namespace {

Schema weatherArguments() {
  return Schema::object(
      "Arguments",
      {Schema::property("city", "The city", Schema::string()),
       Schema::property("days", "How many days", Schema::integer(), true),
       Schema::property("when", "Which day", Schema::choice("When", {"today", "tomorrow"})),
       Schema::property("stops", "Places on the way", Schema::array(Schema::string(), 0, 3), true),
       Schema::property("near", "Close to",
                        Schema::object("Near", {Schema::property("lat", "", Schema::number()),
                                                Schema::property("exact", "", Schema::boolean(), true)}),
                        true)});
}

TEST(GenerationSchemaJson, RecordsKeepFieldOrderGuidesRequiredAndChoices) {
  base::Json schema = GenerationSchema(weatherArguments()).jsonSchema();
  EXPECT_EQ(base::dump(schema, {.compact = true}),
            R"({"type":"object","properties":{)"
            R"("city":{"type":"string","description":"The city"},)"
            R"("days":{"type":"integer","description":"How many days"},)"
            R"("when":{"type":"string","description":"Which day","enum":["today","tomorrow"]},)"
            R"("stops":{"type":"array","description":"Places on the way","items":{"type":"string"},"minItems":0,"maxItems":3},)"
            R"("near":{"type":"object","description":"Close to","properties":{"lat":{"type":"number"},"exact":{"type":"boolean"}},"required":["lat"],"x-order":["lat","exact"],"additionalProperties":false}},)"
            R"("required":["city","when"],"x-order":["city","days","when","stops","near"],"additionalProperties":false})");
  base::Json stripped = withoutOrder(schema);
  EXPECT_FALSE(stripped.contains("x-order"));
  EXPECT_FALSE(stripped["properties"]["near"].contains("x-order"));
  EXPECT_EQ(stripped["required"], schema["required"]);
}

struct DecodingCase {
  const char* name;
  const char* json;
  const char* error;  // nullptr: decodes
};

class Decoding : public ::testing::TestWithParam<DecodingCase> {};

TEST_P(Decoding, ContentIsCheckedWithTheSystemsTexts) {
  const DecodingCase& c = GetParam();
  GenerationSchema schema(weatherArguments());
  auto check = [&] { schema.validate(GeneratedContent::fromJSON(c.json)); };
  if (!c.error) {
    EXPECT_NO_THROW(check());
    return;
  }
  try {
    check();
    FAIL() << "decoded";
  } catch (const DecodingError& e) {
    EXPECT_STREQ(e.what(), c.error);
  }
}

constexpr const char* kMissing = "The data couldn\u2019t be read because it is missing.";
constexpr const char* kFormat = "The data couldn\u2019t be read because it isn\u2019t in the correct format.";

INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    ::testing::Values(
        DecodingCase{"Required", R"({"city":"Haifa","when":"today"})", nullptr},
        DecodingCase{"AllAndExtraKeys",
                     R"({"city":"Haifa","days":3.0,"when":"tomorrow","stops":["a"],"near":{"lat":1},"x":1})",
                     nullptr},
        DecodingCase{"NullOptional", R"({"city":"Haifa","when":"today","days":null})", nullptr},
        DecodingCase{"MissingRequired", R"({"when":"today"})", kMissing},
        DecodingCase{"NullRequired", R"({"city":null,"when":"today"})", kMissing},
        DecodingCase{"WrongType", R"({"city":7,"when":"today"})", kFormat},
        DecodingCase{"FractionForInteger", R"({"city":"a","when":"today","days":1.5})", kFormat},
        DecodingCase{"OutsideTheChoice", R"({"city":"a","when":"Today"})",
                     "Unexpected rawValue \"Today\" for When"},
        DecodingCase{"NestedMissing", R"({"city":"a","when":"today","near":{}})", kMissing},
        DecodingCase{"ArrayElement", R"({"city":"a","when":"today","stops":[1]})", kFormat},
        DecodingCase{"NotAnObject", R"(["city"])", kFormat},
        DecodingCase{"NotJson", R"({"city":)", kFormat}),
    [](const ::testing::TestParamInfo<DecodingCase>& info) { return std::string(info.param.name); });

TEST(GenerationSchemaDynamic, NamesMustBeUniqueAndReferencesDefined) {
  Schema item = Schema::object("a_b", {Schema::property("x", "", Schema::string())});
  Schema root = Schema::object(
      "a", {Schema::property("b", "", Schema::object("a_b", {}), true),
            Schema::property("c", "", Schema::reference("a_b"), true)});
  EXPECT_THROW(GenerationSchema(root, {item}), std::invalid_argument);
  EXPECT_THROW(GenerationSchema(Schema::object("r", {Schema::property("p", "", Schema::reference("gone"))}), {}),
               std::invalid_argument);

  GenerationSchema ok(
      Schema::object("r", {Schema::property("p", "the p", Schema::reference("Item"))}),
      {Schema::object("Item", {Schema::property("x", "", Schema::string())})});
  base::Json json = ok.jsonSchema();
  EXPECT_EQ(json["properties"]["p"], base::Json({{"$ref", "#/$defs/Item"}, {"description", "the p"}}));
  EXPECT_EQ(json["$defs"]["Item"]["required"], base::Json::array({"x"}));
}

TEST(GenerationSchemaDynamic, ReferencesAndAnyOfAreChecked) {
  Schema item = Schema::object("Item", {Schema::property("x", "", Schema::string())});
  GenerationSchema schema(
      Schema::object("r", {Schema::property("p", "", Schema::reference("Item")),
                           Schema::property("q", "", Schema::anyOf("Q", {Schema::integer(), Schema::boolean()}), true)}),
      {item});
  EXPECT_NO_THROW(schema.validate(GeneratedContent::fromJSON(R"({"p":{"x":"1"},"q":true})")));
  EXPECT_THROW(schema.validate(GeneratedContent::fromJSON(R"({"p":{"x":1}})")), DecodingError);
  EXPECT_THROW(schema.validate(GeneratedContent::fromJSON(R"({"p":{"x":"1"},"q":"no"})")), DecodingError);
}

TEST(GenerationErrors, DescriptionsNameTheCase) {
  GenerationError e(GenerationCase::exceededContextWindowSize, "Content contains 5000 tokens");
  EXPECT_EQ(std::string(e.what()),
            "exceededContextWindowSize(debugDescription: \"Content contains 5000 tokens\")");
  EXPECT_STREQ(GenerationError(GenerationCase::refusal, "").what(), "refusal");
  for (auto name : {"assetsUnavailable", "guardrailViolation", "unsupportedLanguageOrLocale",
                    "rateLimited", "refusal", "decodingFailure"}) {
    ASSERT_TRUE(caseNamed(name)) << name;
    EXPECT_EQ(caseName(*caseNamed(name)), name);
  }
  EXPECT_FALSE(caseNamed("Refusal"));
}

// A fresh scripted model per test, its requests recorded in a file of its own.
class Scripted : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(), "fm-");
  }
  void TearDown() override {
    setBackend(nullptr);
    std::filesystem::remove_all(dir);
  }
  void script(base::Json s) {
    s["record"] = (dir / "requests.jsonl").string();
    setBackend(std::make_shared<ScriptedBackend>(std::move(s)));
  }
  std::vector<base::Json> recorded() {
    std::vector<base::Json> lines;
    for (const auto& line : base::text::split(base::files::read(dir / "requests.jsonl").value_or(""), "\n")) {
      if (!line.empty()) lines.push_back(base::parse_json(line));
    }
    return lines;
  }
  std::filesystem::path dir;
};

struct Echo : Tool {
  std::string name() const override { return "echo"; }
  std::string description() const override { return "Says the text back"; }
  GenerationSchema parameters() const override {
    return GenerationSchema(Schema::object("Arguments", {Schema::property("text", "What to say", Schema::string())}));
  }
  std::string call(const GeneratedContent& arguments) override {
    if (arguments.text("text") == "boom") throw std::runtime_error("it broke");
    return "said " + arguments.text("text");
  }
};

// Answers only once a second call is running at the same time.
struct Meet : Tool {
  std::string name() const override { return "meet"; }
  std::string description() const override { return "Waits for company"; }
  GenerationSchema parameters() const override { return GenerationSchema(Schema::object("Arguments", {})); }
  std::string call(const GeneratedContent&) override {
    std::unique_lock lock(mutex);
    ++arrived;
    changed.notify_all();
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return arrived >= 2; }) ? "met" : "alone";
  }
  std::mutex mutex;
  std::condition_variable changed;
  int arrived = 0;
};

TEST_F(Scripted, ToolCallsRunSideBySideAndTheirOutputsReachTheNextRequest) {
  script({{"turns",
           {{{"toolCalls", {{{"name", "meet"}, {"arguments", base::Json::object()}},
                            {{"name", "meet"}, {"arguments", base::Json::object()}}}}},
            {{"toolCalls", {{{"name", "echo"}, {"arguments", {{"text", "hi"}}}}}}},
            {{"snapshots", {"It", "It said hi"}}}}}});
  LanguageModelSession session(SystemLanguageModel(), {std::make_shared<Echo>(), std::make_shared<Meet>()},
                               std::string("Be brief."));
  std::vector<std::string> snapshots;
  Response r = session.streamResponse({"say hi"}, {}, [&](const std::string& s) { snapshots.push_back(s); });
  EXPECT_EQ(r.content, "It said hi");
  EXPECT_EQ(snapshots, (std::vector<std::string>{"It", "It said hi"}));

  std::vector<std::string> kinds;
  for (const auto& e : session.transcript()) kinds.push_back(std::string(kindName(e.kind)));
  EXPECT_EQ(kinds, (std::vector<std::string>{"instructions", "prompt", "toolCalls", "toolOutput",
                                             "toolOutput", "toolCalls", "toolOutput", "response"}));
  Transcript t = session.transcript();
  EXPECT_EQ(t[3].text(), "met");
  EXPECT_EQ(t[4].text(), "met");
  EXPECT_EQ(t[6].text(), "said hi");
  EXPECT_EQ(t[6].toolCallId, t[5].calls[0].id);

  auto requests = recorded();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0]["tools"][0]["name"], "echo");
  EXPECT_EQ(requests[0]["transcript"][0]["text"], "Be brief.");
  EXPECT_EQ(requests[2]["transcript"].size(), 7u);
  EXPECT_EQ(requests[2]["transcript"][6]["text"], "said hi");
}

TEST_F(Scripted, AFailingToolEndsTheResponseWithAToolCallError) {
  script({{"turns", {{{"toolCalls", {{{"name", "echo"}, {"arguments", {{"text", "boom"}}}}}}},
                     {{"toolCalls", {{{"name", "echo"}, {"arguments", {{"words", "x"}}}}}}}}}});
  LanguageModelSession session(SystemLanguageModel(), {std::make_shared<Echo>()});
  try {
    session.respond({"go"});
    FAIL();
  } catch (const ToolCallError& e) {
    EXPECT_EQ(e.toolName(), "echo");
    EXPECT_STREQ(e.what(), "toolCallError(echo): it broke");
  }
  EXPECT_EQ(session.transcript().back().kind, TranscriptEntry::Kind::toolCalls);
  EXPECT_THROW(session.respond({"again"}), ToolCallError);  // arguments that do not decode
}

TEST_F(Scripted, TurnsAreMatchedByPromptSchemaAndModel) {
  script({{"turns",
           {{{"match", {{"model", "pcc"}}}, {"text", "cloud"}},
            {{"match", {{"schema", "Needs"}}}, {"content", {{"needs", {"web"}}}}},
            {{"match", {{"prompt", "second"}}}, {"text", "two"}},
            {{"text", "one"}}}}});
  SystemLanguageModel permissive(UseCase::general, Guardrails::permissiveContentTransformations);
  EXPECT_EQ(LanguageModelSession(permissive).respond({"the second"}).content, "two");
  EXPECT_EQ(LanguageModelSession(permissive).respond({"first"}).content, "one");
  GenerationSchema needs(Schema::object(
      "Needs", {Schema::property("needs", "", Schema::array(Schema::choice("Need", {"web", "mail"})))}));
  GeneratedContent content = LanguageModelSession(SystemLanguageModel()).respond({"x"}, needs);
  EXPECT_EQ(content.jsonString(), R"({"needs":["web"]})");
  EXPECT_EQ(LanguageModelSession(SystemLanguageModel::privateCloudCompute()).respond({"y"}).content, "cloud");
  EXPECT_THROW(LanguageModelSession(permissive).respond({"nothing left"}), std::runtime_error);
  auto requests = recorded();
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_EQ(requests[0]["model"], "general-permissive");
  EXPECT_EQ(requests[2]["schemaInPrompt"], true);
  EXPECT_EQ(requests[2]["schema"]["properties"]["needs"]["items"]["enum"], base::Json({"web", "mail"}));
}

TEST_F(Scripted, GuidedContentOutsideTheSchemaIsADecodingFailure) {
  script({{"turns", {{{"content", {{"needs", {"fax"}}}}}}}});
  GenerationSchema needs(Schema::object(
      "Needs", {Schema::property("needs", "", Schema::array(Schema::choice("Need", {"web"})))}));
  try {
    LanguageModelSession(SystemLanguageModel()).respond({"x"}, needs);
    FAIL();
  } catch (const GenerationError& e) {
    EXPECT_EQ(e.errorCase(), GenerationCase::decodingFailure);
  }
}

TEST_F(Scripted, AnErrorAfterSnapshotsLeavesThemDelivered) {
  script({{"turns", {{{"snapshots", {"a", "ab"}}, {"error", "guardrailViolation"}, {"message", "unsafe"}}}}});
  LanguageModelSession session{SystemLanguageModel()};
  std::vector<std::string> snapshots;
  try {
    session.streamResponse({"p"}, {}, [&](const std::string& s) { snapshots.push_back(s); });
    FAIL();
  } catch (const GenerationError& e) {
    EXPECT_EQ(e.errorCase(), GenerationCase::guardrailViolation);
    EXPECT_EQ(e.debugDescription(), "unsafe");
  }
  EXPECT_EQ(snapshots, (std::vector<std::string>{"a", "ab"}));
  EXPECT_EQ(session.transcript().size(), 1u);  // the prompt
}

TEST_F(Scripted, SystemVersionGatesContextSizeAndVariant) {
  struct Row { const char* os; bool context; bool variant; };
  for (Row row : {Row{"26.0", false, false}, Row{"26.4", true, false}, Row{"27", true, true}}) {
    script({{"os", row.os}, {"contextSize", 8192}, {"variant", "v2"}});
    SystemLanguageModel model;
    EXPECT_EQ(model.contextSize().has_value(), row.context) << row.os;
    EXPECT_EQ(model.variant().has_value(), row.variant) << row.os;
    if (row.context) {
      EXPECT_EQ(*model.contextSize(), 8192);
    }
  }
  script({{"os", "26.4"}});
  EXPECT_EQ(osVersionString(), "Version 26.4 (Build 26A5)");
  EXPECT_THROW(ScriptedBackend(base::Json{{"os", "soon"}}), std::runtime_error);
}

TEST_F(Scripted, AvailabilityNamesTheCase) {
  script({{"availability", "appleIntelligenceNotEnabled"}});
  EXPECT_EQ(SystemLanguageModel().availability().description(),
            "unavailable(appleIntelligenceNotEnabled)");
  EXPECT_EQ(SystemLanguageModel::privateCloudCompute().availability().description(),
            "unavailable(deviceNotEligible)");
  script(base::Json::object());
  EXPECT_TRUE(SystemLanguageModel().availability().isAvailable());
  EXPECT_EQ(SystemLanguageModel().availability().description(), "available");
  EXPECT_THROW(ScriptedBackend(base::Json{{"availability", "off"}}), std::runtime_error);
  setBackend(std::make_shared<UnavailableBackend>());
  EXPECT_EQ(SystemLanguageModel().availability().description(), "unavailable(deviceNotEligible)");
}

TEST_F(Scripted, TokenCountsFollowTheRuleAndAreRecordedInOrder) {
  script({{"tokens", {{"bytesPerToken", 4}, {"perImage", 100}, {"perTool", 10}, {"fail", {"tools"}}}}});
  SystemLanguageModel model;
  EXPECT_EQ(model.tokenCount(Prompt{"12345"}), 2);
  EXPECT_EQ(model.tokenCount(Prompt{"1234", "/tmp/p.png"}), 101);
  Transcript entries{TranscriptEntry::instructions({"12345678"}), TranscriptEntry::response("1234")};
  EXPECT_EQ(model.tokenCount(entries), 3);
  EXPECT_THROW(model.tokenCount(std::vector<std::shared_ptr<Tool>>{std::make_shared<Echo>()}),
               GenerationError);
  auto lines = recorded();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0]["tokenCount"], "prompt");
  EXPECT_EQ(lines[2]["tokenCount"], "entries");
  EXPECT_EQ(lines[3]["failed"], true);
}

}  // namespace
}  // namespace platform::fm
