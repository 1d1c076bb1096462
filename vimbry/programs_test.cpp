#include "vimbry/programs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "base/files.h"
#include "base/json.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

class Programs : public TestHome {
 protected:
  // A shell script that stands in for a system program through the path table.
  std::string script(const std::string& name, const std::string& body) {
    auto path = root / name;
    base::files::write_atomic(path, "#!/bin/sh\n" + body + "\n", 0700);
    return path.string();
  }
  void stand_in(const std::string& macosPath, const std::string& path) {
    table[macosPath] = path;
    base::files::write_atomic(root / "sim" / "programs.json", table.dump());
  }
  base::Json table = base::Json::object();
};

TEST_F(Programs, SuccessGivesTrimmedOutput) {
  auto path = script("ok", "printf '  \\n\\tdone ש\\n\\n'; echo noise >&2");
  auto ran = run(path, {});
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.said, "done ש");
}

TEST_F(Programs, FailureGivesTrimmedErrorEvenWhenEmpty) {
  auto ran = run(script("bad", "echo out; echo ' went wrong ' >&2; exit 1"), {});
  EXPECT_FALSE(ran.ok);
  EXPECT_EQ(ran.said, "went wrong");
  ran = run(script("quiet", "echo only out; exit 3"), {});
  EXPECT_FALSE(ran.ok);
  EXPECT_EQ(ran.said, "");
}

// Both pipes are drained while the program runs, so a program that writes much to each never
// stalls.
TEST_F(Programs, LargeOutputOnBothStreamsDoesNotStall) {
  auto ran = run(script("big", "head -c 300000 /dev/zero | tr '\\0' a; "
                               "head -c 300000 /dev/zero | tr '\\0' b >&2; exit 1"),
                 {});
  EXPECT_FALSE(ran.ok);
  EXPECT_EQ(ran.said.size(), 300000u);
}

TEST_F(Programs, ArgumentsArriveUnchangedAndInvalidUtf8IsReplaced) {
  auto ran = run(script("args", "printf '%s|' \"$@\"; printf '\\377'"), {"a b", "", "ש"});
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.said, "a b||ש|\xEF\xBF\xBD");
}

TEST_F(Programs, ProgramThatCannotStartFails) {
  auto ran = run((root / "missing").string(), {});
  EXPECT_FALSE(ran.ok);
  EXPECT_FALSE(ran.said.empty());
}

TEST_F(Programs, OsascriptRunsTheScriptWithItsArguments) {
  stand_in("/usr/bin/osascript", script("osascript", "printf '%s|' \"$@\""));
  auto ran = osascript("on run argv\nend run", {"x", "y"});
  EXPECT_TRUE(ran.ok);
  EXPECT_EQ(ran.said, "-e|on run argv\nend run|x|y|");
}

TEST_F(Programs, AutomationRefusalNamesTheAddressedApplication) {
  stand_in("/usr/bin/osascript",
           script("osascript",
                  "echo \"execution error: Not authorized to send Apple events. (-1743)\" >&2; exit 1"));
  struct {
    const char* script;
    const char* application;
  } cases[] = {
      {R"(tell application "Messages" to get name)", "Messages"},
      {R"(tell application "Notes" to get name)", "Notes"},
      {R"(tell application "Notes" to tell application "Messages" to get name)", "Messages"},
      {R"(tell application "Mail" to get name)", "Mail"},
      {"Notes and Messages without quotes", "Mail"},
  };
  for (const auto& c : cases) {
    auto ran = osascript(c.script);
    EXPECT_FALSE(ran.ok);
    EXPECT_EQ(ran.said, std::string("Orvessa may not control ") + c.application +
                            ": System Settings, Privacy & Security, Automation")
        << c.script;
  }
}

TEST_F(Programs, OtherScriptFailuresPassThrough) {
  stand_in("/usr/bin/osascript", script("osascript", "echo 'syntax error: (-2741)' >&2; exit 1"));
  auto ran = osascript(R"(tell application "Notes" to)");
  EXPECT_FALSE(ran.ok);
  EXPECT_EQ(ran.said, "syntax error: (-2741)");
}

TEST_F(Programs, OpenGivesNothingOnSuccessElseItsError) {
  stand_in("/usr/bin/open", script("open", "[ \"$1\" = -a ] || { echo \"Unable to open $1\" >&2; exit 1; }"));
  EXPECT_EQ(open({"-a", "Terminal"}), std::nullopt);
  EXPECT_EQ(open({"nowhere"}), "Unable to open nowhere");
}

}  // namespace
}  // namespace vimbry
