#include "mac/login_item.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "platform/system/bundle.h"
#include "platform/system/service_management.h"
#include "testing/fixtures/temp_home.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
namespace sm = platform::service_management;

class LoginItem : public ::testing::TempHomeTest {
 protected:
  void TearDown() override { platform::sim::set_main_bundle_executable_path(std::nullopt); }

  void run_from(const std::string& executable) {
    platform::sim::set_main_bundle_executable_path(executable);
  }

  // The LaunchAgent as the system's own property-list reader sees it.
  base::Json read_back_plist() {
    base::ProcessOptions options;
    options.argv = {"python3", "-c",
                    "import json, plistlib, sys\n"
                    "with open(sys.argv[1], 'rb') as f: print(json.dumps(plistlib.load(f)))",
                    LAUNCH_AGENT().string()};
    auto read = base::run_process(options, {}, 60);
    EXPECT_EQ(read.exit_code, 0) << read.err;
    return base::try_parse_json(read.out).value_or(nullptr);
  }

  sm::Status login_item() { return sm::AppService::mainAppService().status(); }
};

// The executable's path goes into the XML escaped: the reader gets back exactly that path.
TEST_F(LoginItem, AnUnbundledRunWritesTheLaunchAgent) {
  const std::string folder = (home.path() / "R&D <tools>").string();
  base::files::make_dirs(folder);
  base::files::write_atomic(folder + "/Orvessa", "", 0755);
  run_from(folder + "/Orvessa");
  EXPECT_FALSE(launches_at_login());

  set_launch_at_login(true);
  EXPECT_TRUE(launches_at_login());
  EXPECT_EQ(read_back_plist(),
            (base::Json{{"Label", "com.kelbrin"},
                        {"ProgramArguments", {fs::canonical(folder + "/Orvessa").string()}},
                        {"RunAtLoad", true}}));
  EXPECT_EQ(login_item(), sm::Status::notRegistered);

  set_launch_at_login(false);
  EXPECT_FALSE(base::files::exists(LAUNCH_AGENT()));
  EXPECT_FALSE(launches_at_login());
}

// A link to the program may be gone by the next login: the agent starts the real file.
TEST_F(LoginItem, TheLaunchAgentNamesTheRealExecutable) {
  base::files::write_atomic(home / "Orvessa-1.1", "", 0755);
  fs::create_symlink(home / "Orvessa-1.1", home / "Orvessa");
  run_from((home / "Orvessa").string());
  set_launch_at_login(true);
  EXPECT_EQ(read_back_plist()["ProgramArguments"],
            base::Json::array({fs::canonical(home / "Orvessa-1.1").string()}));
}

TEST_F(LoginItem, APackagedRunUsesTheLoginItemAndRemovesALeftOverAgent) {
  run_from((home / "Stuff").string());  // unbundled first: leaves an agent behind
  set_launch_at_login(true);
  ASSERT_TRUE(base::files::exists(LAUNCH_AGENT()));

  run_from("/Applications/Orvessa.app/Contents/MacOS/Orvessa");
  set_launch_at_login(true);
  EXPECT_FALSE(base::files::exists(LAUNCH_AGENT()));
  EXPECT_EQ(login_item(), sm::Status::enabled);
  EXPECT_TRUE(launches_at_login());

  set_launch_at_login(false);
  EXPECT_EQ(login_item(), sm::Status::notRegistered);
  EXPECT_FALSE(launches_at_login());
}

TEST_F(LoginItem, ALoginItemTheSystemRefusesIsNotReported) {
  run_from("/Applications/Orvessa.app/Contents/MacOS/Orvessa");
  sm::sim::set_login_item_available(false);
  set_launch_at_login(true);
  EXPECT_FALSE(launches_at_login());
  EXPECT_FALSE(base::files::exists(LAUNCH_AGENT()));
}

}  // namespace
}  // namespace mac
