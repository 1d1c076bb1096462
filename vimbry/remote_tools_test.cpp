#include "vimbry/remote_tools.h"

#include <gtest/gtest.h>

#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"
#include "vimbry/test_pipes.h"

namespace vimbry {
namespace {

namespace fm = platform::fm;
using Kind = fm::Schema::Kind;

std::string encoded(std::string_view parameters, std::string name = "tool") {
  RemoteTool tool({name, "d", std::string(parameters), std::nullopt});
  return base::dump(tool.parameters().jsonSchema(), {.compact = true});
}

struct SchemaCase {
  const char* name;
  const char* parameters;
  const char* encoding;
};

class RemoteSchema : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(RemoteSchema, OnlyTheKeywordsTheModelCanFollowAreRead) {
  EXPECT_EQ(encoded(GetParam().parameters), GetParam().encoding) << GetParam().parameters;
}

INSTANTIATE_TEST_SUITE_P(
    Table, RemoteSchema,
    ::testing::Values(
        SchemaCase{"EmptyText", "", R"({"type":"string"})"},
        SchemaCase{"NotJson", "{nope", R"({"type":"string"})"},
        SchemaCase{"JsonButNoObject", "[1,2]", R"({"type":"string"})"},
        SchemaCase{"NoProperties", R"({"type":"object","properties":{}})",
                   R"({"type":"object","properties":{},"required":[],"x-order":[],"additionalProperties":false})"},
        SchemaCase{"PropertiesByName",
                   R"({"type":"object","description":"Args","properties":{"zeta":{"type":"string","description":"Z"},"alpha":{"type":"integer"},"mid":{"type":"boolean"}},"required":["zeta","ghost"]})",
                   R"({"type":"object","description":"Args","properties":{"alpha":{"type":"integer"},"mid":{"type":"boolean"},)"
                   R"("zeta":{"type":"string","description":"Z"}},"required":["zeta"],"x-order":["alpha","mid","zeta"],"additionalProperties":false})"},
        SchemaCase{"RequiredNotAListMakesAllOptional",
                   R"({"type":"object","properties":{"a":{"type":"number"}},"required":"a"})",
                   R"({"type":"object","properties":{"a":{"type":"number"}},"required":[],"x-order":["a"],"additionalProperties":false})"},
        SchemaCase{"ArrayLimitsDropped", R"({"type":"array","items":{"type":"string"},"maxItems":3,"description":"gone"})",
                   R"({"type":"array","items":{"type":"string"}})"},
        SchemaCase{"ArrayWithoutItems", R"({"type":"array"})", R"({"type":"array","items":{"type":"string"}})"},
        SchemaCase{"IntegerEnumIgnored", R"({"type":"integer","enum":[1,2],"minimum":0})", R"({"type":"integer"})"},
        SchemaCase{"StringEnum", R"({"type":"string","enum":["low","high"],"description":"Level"})",
                   R"({"type":"string","description":"Level","enum":["low","high"]})"},
        SchemaCase{"EnumWithoutType", R"({"enum":["low","high"]})", R"({"type":"string","enum":["low","high"]})"},
        SchemaCase{"EnumOfNumbers", R"({"enum":[1,2]})", R"({"type":"string"})"},
        SchemaCase{"NullableInteger", R"({"type":["null","integer"]})", R"({"type":"integer"})"},
        SchemaCase{"OnlyNull", R"({"type":["null"]})", R"({"type":"string"})"},
        SchemaCase{"TypeOfOtherKind", R"({"type":7,"description":"x"})", R"({"type":"string"})"},
        SchemaCase{"PropertyNotAnObject", R"({"type":"object","properties":{"a":5}})",
                   R"({"type":"object","properties":{"a":{"type":"string"}},"required":[],"x-order":["a"],"additionalProperties":false})"},
        SchemaCase{"AnyOfAndRefIgnored", R"({"anyOf":[{"type":"integer"}],"$ref":"#/x"})", R"({"type":"string"})"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RemoteSchemaNames, PathsJoinTheToolNameAndKeys) {
  base::Json node = base::parse_json(
      R"({"type":"object","properties":{"labels":{"type":"array","items":{"type":"object","properties":{"color":{"enum":["red"]}}}}}})");
  fm::Schema root = dynamicSchema(node, "tracker__create_issue");
  EXPECT_EQ(root.name(), "tracker__create_issue");
  const fm::Schema& element = root.properties()[0].schema->items();
  EXPECT_EQ(element.kind(), Kind::object);
  EXPECT_EQ(element.name(), "tracker__create_issue_labels_item");
  EXPECT_EQ(element.properties()[0].schema->kind(), Kind::choice);
  EXPECT_EQ(element.properties()[0].schema->name(), "tracker__create_issue_labels_item_color");
  EXPECT_TRUE(root.properties()[0].optional);
}

TEST(RemoteSchemaNames, TwoNodesOfOneNameAreRejected) {
  // The key "a_b" and the key "b" inside "a" both become tool_a_b.
  EXPECT_THROW(encoded(R"({"type":"object","properties":{"a":{"type":"object","properties":{"b":{"enum":["x"]}}},"a_b":{"enum":["y"]}}})"),
               std::invalid_argument);
}

TEST(RemoteSchemaNames, NestingPastTheCapBecomesAPlainString) {
  std::string deep = R"({"type":"string"})";
  for (int i = 0; i < 400; ++i) deep = R"({"type":"array","items":)" + deep + "}";
  fm::Schema root = dynamicSchema(base::parse_json(deep), "t");
  int levels = 1;
  const fm::Schema* node = &root;
  while (node->kind() == Kind::array) {
    node = &node->items();
    ++levels;
  }
  EXPECT_EQ(levels, maximumSchemaDepth + 1);
  EXPECT_EQ(node->kind(), Kind::string);
}

TEST(RemoteToolDescription, CutToThreeHundredCharacters) {
  std::string composed;
  for (int i = 0; i < 500; ++i) composed += "e\u0301";  // a letter and a combining mark
  RemoteTool cut({"t", composed, "{}", std::nullopt});
  EXPECT_EQ(cut.description(), composed.substr(0, 300 * 3));
  std::string shortOne(300, 'x');
  EXPECT_EQ(RemoteTool({"t", shortOne, "{}", std::nullopt}).description(), shortOne);
}

// The main program's side of the pipe: the test reads the request line the tool writes and
// gives the answer line the tool reads.
class RemoteCall : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    fetched = false;
  }

  LinePipes pipes;
};

TEST_F(RemoteCall, ItsRequestLineCarriesTheArgumentsAsJsonText) {
  RemoteTool tool({"notes__find", "Finds", R"({"type":"object","properties":{"q":{"type":"string"}}})", std::nullopt});
  pipes.give("\"Done\"\n");
  EXPECT_EQ(tool.call(fm::GeneratedContent(base::Json{{"q", "שלום/x"}})), "Done");
  EXPECT_EQ(pipes.written(), R"({"remote":{"name":"notes__find","arguments":"{\"q\":\"שלום\/x\"}"}})" "\n");
  EXPECT_TRUE(fetched);
}

TEST_F(RemoteCall, AnswerLines) {
  struct Case {
    const char* line;
    const char* result;
  };
  for (const Case& c : {Case{"\"Failed: no such issue\"\n", "Failed: no such issue"}, Case{"\"\"\n", ""},
                        Case{"yes\n", "Failed: Orvessa didn't answer"},
                        Case{"{\"result\":\"x\"}\n", "Failed: Orvessa didn't answer"}}) {
    RemoteTool tool({"t", "d", "", std::nullopt});
    pipes.give(c.line);
    EXPECT_EQ(tool.call(fm::GeneratedContent(base::Json("free text"))), c.result) << c.line;
    pipes.written();
  }
}

TEST_F(RemoteCall, TheAnswerLineReachesTheModelAsTheToolsOutput) {
  base::Json script = {{"turns", {{{"toolCalls", {{{"name", "notes__find"}, {"arguments", {{"q", "milk"}}}}}}},
                                  {{"text", "You wrote: buy milk."}}}},
                       {"record", (root / "requests.jsonl").string()}};
  fm::setBackend(std::make_shared<fm::ScriptedBackend>(script));
  auto tool = std::make_shared<RemoteTool>(
      RemoteSpec{"notes__find", "Finds", R"({"type":"object","properties":{"q":{"type":"string"}},"required":["q"]})", std::nullopt});
  pipes.give("\"buy milk\"\n");
  fm::LanguageModelSession session(fm::SystemLanguageModel(), {tool});
  EXPECT_EQ(session.respond({"what did I note?"}).content, "You wrote: buy milk.");
  fm::setBackend(nullptr);
  EXPECT_EQ(pipes.written(), R"({"remote":{"name":"notes__find","arguments":"{\"q\":\"milk\"}"}})" "\n");
  fm::Transcript entries = session.transcript();
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[entries.size() - 2].kind, fm::TranscriptEntry::Kind::toolOutput);
  EXPECT_EQ(entries[entries.size() - 2].text(), "buy milk");
}

TEST_F(RemoteCall, AnEndedInputStillSetsFetched) {
  pipes.endInput();
  RemoteTool tool({"t", "d", "", std::nullopt});
  EXPECT_EQ(tool.call(fm::GeneratedContent(base::Json("x"))), "Failed: Orvessa didn't answer");
  EXPECT_TRUE(fetched);
}

}  // namespace
}  // namespace vimbry
