#include "build_paths.h"
#include "vimbry/tools.h"

#include <gtest/gtest.h>

#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

using ToolList = TestHome;
using ToolRunConversation = TestHome;

TEST_F(ToolList, ListsEveryOfferedToolWithItsSchemaAndNoLineFeed) {
  auto r = runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY, .flags = {"--tools", "--permissions"}});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  ASSERT_FALSE(r.out.empty());
  EXPECT_NE(r.out.back(), '\n');
  base::Json list = base::parse_json(r.out);
  std::vector<std::string> names;
  for (const auto& tool : list) names.push_back(tool["name"]);
  EXPECT_EQ(names, (std::vector<std::string>{"echo", "act", "broken"}));  // hidden left out
  EXPECT_EQ(base::dump(list[0], {.compact = true}),
            R"({"name":"echo","description":"Say a text back","parameters":{"type":"object",)"
            R"("properties":{"text":{"type":"string","description":"The text to say back"},)"
            R"("times":{"type":"integer","description":"How many times"},)"
            R"("tone":{"type":"string","description":"How to say it","enum":["plain","loud"]}},)"
            R"("required":["text"],"x-order":["text","times","tone"],"additionalProperties":false}})");

  auto shipped = runBinary({.flags = {"--tools"}});
  EXPECT_EQ(shipped.exit_code, 0);
  ASSERT_TRUE(base::try_parse_json(shipped.out)) << shipped.out;
  EXPECT_TRUE(base::parse_json(shipped.out).is_array());
}

struct RunCase {
  const char* name;
  const char* line;
  int status;
  const char* out;
  const char* err;
};

class ToolRun : public TestHome, public ::testing::WithParamInterface<RunCase> {};

// No model is configured: a tool run comes before the model check.
TEST_P(ToolRun, OneCallOneResultLine) {
  const RunCase& c = GetParam();
  auto r = runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY,
                      .flags = {"--chat", "--tool", "--stream", "--disclaimed", "--translate", "he"},
                      .input = c.line});
  EXPECT_EQ(r.exit_code, c.status);
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
}

#define CALL(name, arguments, hebrew, fetched)                                               \
  R"({"name":")" name R"(","arguments":")" arguments R"(","message":"the ask","hebrew":)" hebrew \
  R"(,"fetched":)" fetched "}\n"

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolRun,
    ::testing::Values(
        RunCase{"RunsWithItsArguments", CALL("echo", R"({\"text\":\"hi\",\"times\":2,\"tone\":\"loud\"})", "false", "true"),
                0, "{\"result\":\"Echo: HI HI (the ask)\",\"fetched\":true,\"pictures\":[]}\n", ""},
        RunCase{"InHebrew", CALL("echo", R"({\"text\":\"hi\"})", "true", "false"), 0,
                "{\"result\":\"הד: hi (the ask)\",\"fetched\":false,\"pictures\":[]}\n", ""},
        RunCase{"HiddenToolByName", CALL("hiddenEcho", R"({\"text\":\"x\"})", "false", "false"), 0,
                "{\"result\":\"Echo: x (the ask)\",\"fetched\":false,\"pictures\":[]}\n", ""},
        RunCase{"ValueOutsideAChoice", CALL("echo", R"({\"text\":\"hi\",\"tone\":\"soft\"})", "false", "false"), 0,
                "{\"result\":\"Failed: Unexpected rawValue \\\"soft\\\" for Tone\",\"fetched\":false,\"pictures\":[]}\n", ""},
        RunCase{"RequiredFieldMissing", CALL("echo", "{}", "false", "false"), 0,
                "{\"result\":\"Failed: The data couldn\u2019t be read because it is missing.\",\"fetched\":false,\"pictures\":[]}\n", ""},
        RunCase{"ArgumentsNotJson", CALL("echo", "hi", "false", "false"), 0,
                "{\"result\":\"Failed: The data couldn\u2019t be read because it isn\u2019t in the correct format.\",\"fetched\":false,\"pictures\":[]}\n", ""},
        RunCase{"ToolThatThrows", CALL("broken", "{}", "false", "true"), 0,
                "{\"result\":\"Failed: the test tool broke\",\"fetched\":true,\"pictures\":[]}\n", ""},
        RunCase{"NameComparedExactly", CALL("Echo", "{}", "false", "false"), 0,
                "{\"result\":\"No tool named Echo.\",\"fetched\":false,\"pictures\":[]}\n", ""},
        RunCase{"WithoutFetched",
                R"({"name":"echo","arguments":"{}","message":"","hebrew":false})", 1, "", "Bad --tool call\n"},
        RunCase{"FlagOfTheWrongType",
                R"({"name":"echo","arguments":"{}","message":"","hebrew":"false","fetched":false})", 1, "",
                "Bad --tool call\n"},
        RunCase{"ArgumentsAsAnObject",
                R"({"name":"echo","arguments":{},"message":"","hebrew":false,"fetched":false})", 1, "",
                "Bad --tool call\n"},
        RunCase{"NotJson", "echo\n", 1, "", "Bad --tool call\n"},
        RunCase{"NoInput", "", 1, "", "Bad --tool call\n"}),
    [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.name); });

// The tool asks through the line protocol and waits for the answer line before it goes on.
TEST_F(ToolRunConversation, ConfirmationIsAnsweredBeforeTheResult) {
  for (std::string answer : {"yes", "no"}) {
    base::ProcessOptions options;
    options.argv = {VIMBRY_TEST_TOOLS_BINARY, "--chat", "--tool", "--stream", "--disclaimed"};
    base::Child child(options);
    ASSERT_TRUE(child.write(CALL("act", "{}", "false", "false")));
    EXPECT_EQ(child.read_line(10), "{\"status\":\"Acting\"}");
    EXPECT_EQ(child.read_line(10),
              "{\"confirm\":{\"title\":\"Act now?\",\"details\":\"It acts\",\"button\":\"Act\"}}");
    ASSERT_TRUE(child.write(answer + "\n"));
    if (answer == "yes") {
      EXPECT_EQ(child.read_line(10),
                "{\"result\":\"Acted\",\"fetched\":true,\"pictures\":[\"file:\\/\\/\\/tmp\\/kelbrin-test.png\"]}");
    } else {
      EXPECT_EQ(child.read_line(10), "{\"result\":\"Not done\",\"fetched\":false,\"pictures\":[]}");
    }
    child.close_stdin();
    EXPECT_EQ(child.read_line(10), std::nullopt);  // a tool run writes no cards line
    EXPECT_EQ(child.wait(10).exit_code, 0);
  }
}

#undef CALL

}  // namespace
}  // namespace vimbry
