#include "vimbry/dispatch.h"

#include <gtest/gtest.h>

namespace vimbry {
namespace {

struct DispatchCase {
  const char* name;
  std::vector<std::string> flags;
  bool insideApp;
  Step step;
};

class Dispatch : public ::testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, FirstStepThatAppliesDecides) {
  const DispatchCase& c = GetParam();
  std::vector<std::string> arguments = {"vimbry"};
  arguments.insert(arguments.end(), c.flags.begin(), c.flags.end());
  Process p;
  p.commandLine = CommandLine(arguments);
  p.insideApp = c.insideApp;
  p.meeting = p.commandLine.has("--meeting");
  EXPECT_EQ(chooseStep(p), c.step);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, Dispatch,
    ::testing::Values(
        DispatchCase{"InstallBeforeAll", {"--dictate", "--install-dictation"}, false,
                     Step::installDictation},
        DispatchCase{"DictationBeforeChatRelaunch", {"--chat", "--dictate"}, false, Step::dictate},
        DispatchCase{"Meeting", {"--meeting", "--lang", "he"}, false, Step::dictate},
        DispatchCase{"ChatOutsideBundleRelaunches", {"--chat", "--stream"}, false, Step::relaunch},
        DispatchCase{"ChatPermissionsOutsideBundleRelaunches", {"--chat", "--permissions"}, false,
                     Step::relaunch},
        DispatchCase{"DisclaimedCopyGoesOn", {"--chat", "--stream", "--disclaimed"}, false,
                     Step::model},
        DispatchCase{"InsideBundleNoRelaunch", {"--chat", "--stream"}, true, Step::model},
        DispatchCase{"ToolsBeforePermissions", {"--permissions", "--tools"}, false,
                     Step::toolList},
        DispatchCase{"Permissions", {"--chat", "--permissions", "--disclaimed"}, false,
                     Step::permissions},
        DispatchCase{"AskWithName", {"--ask", "calendar"}, false, Step::ask},
        DispatchCase{"AskLastGoesOn", {"--tool", "--ask"}, false, Step::toolRun},
        DispatchCase{"AskLastAlone", {"--ask"}, false, Step::model},
        DispatchCase{"ToolBeforeTranslate", {"--translate", "he", "--tool"}, true,
                     Step::toolRun},
        DispatchCase{"Translate", {"--translate", "he"}, false, Step::translate},
        DispatchCase{"TranslateLast", {"--translate"}, false, Step::translate},
        DispatchCase{"Available", {"--available"}, false, Step::model},
        DispatchCase{"Serve", {"--serve"}, false, Step::model},
        DispatchCase{"OneOffPrompt", {}, false, Step::model}),
    [](const ::testing::TestParamInfo<DispatchCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry
