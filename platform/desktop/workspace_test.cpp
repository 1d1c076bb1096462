// The simulated workspace: running applications, the front one and activation.
#include "platform/desktop/workspace.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "base/clock.h"
#include "base/json.h"
#include "platform/sim/sim_desktop.h"
#include "platform/system/sim_dir.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

// A fresh desktop for each test, and none of its applications left behind.
class Workspace : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset_desktop(); }
  void TearDown() override {
    base::set_clock(nullptr);
    sim::reset_desktop();
  }
};

TEST_F(Workspace, RunningApplicationsTheFrontOneAndActivation) {
  auto own = workspace::frontmost_application();
  ASSERT_TRUE(own);
  EXPECT_EQ(own->pid, ::getpid()) << "the program starts in front";
  EXPECT_EQ(own->bundle_identifier, "com.kelbrin");

  pid_t mail = sim::launch({0, "Mail", "com.apple.mail", "/System/Applications/Mail.app"});
  pid_t notes = sim::launch({0, "Notes", "com.apple.Notes", "/System/Applications/Notes.app"});
  EXPECT_NE(mail, notes);
  auto apps = workspace::running_applications();
  ASSERT_EQ(apps.size(), 3u);
  EXPECT_EQ(apps[1].localized_name, "Mail");
  EXPECT_EQ(apps[2].bundle_path, "/System/Applications/Notes.app");
  EXPECT_EQ(workspace::frontmost_application()->pid, ::getpid()) << "launching is not activating";

  EXPECT_TRUE(workspace::activate(notes));
  EXPECT_EQ(workspace::frontmost_application()->localized_name, "Notes");
  EXPECT_FALSE(workspace::activate(424242));
  EXPECT_EQ(workspace::application_with_pid(mail)->localized_name, "Mail");

  sim::quit(notes);
  EXPECT_FALSE(workspace::frontmost_application());
  EXPECT_FALSE(workspace::application_with_pid(notes));
  EXPECT_EQ(sim::activations(),
            (std::vector<std::pair<pid_t, bool>>{{notes, false}, {424242, false}}));
}

TEST_F(Workspace, ApplicationsObeyIgnoreOrEndLateWhenAskedToTerminate) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto copy = [] { return sim::launch({0, "Orvessa", "com.kelbrin", "/Applications/Orvessa.app"}); };
  pid_t obeys = copy(), ignores = copy(), late = copy();
  sim::launch({0, "Mail", "com.apple.mail", "/System/Applications/Mail.app"});
  sim::on_terminate(ignores, sim::OnTerminate::ignore);
  sim::on_terminate(late, sim::OnTerminate::end_late, 5);
  EXPECT_EQ(workspace::running_applications_with_bundle_identifier("com.kelbrin").size(), 4u)
      << "this process among them";
  for (pid_t pid : {obeys, ignores, late}) EXPECT_TRUE(workspace::terminate(pid));
  EXPECT_FALSE(workspace::application_with_pid(obeys));
  EXPECT_TRUE(workspace::application_with_pid(late));
  clock->advance(5);
  EXPECT_FALSE(workspace::application_with_pid(late));
  EXPECT_TRUE(workspace::application_with_pid(ignores));
  EXPECT_TRUE(workspace::force_terminate(ignores));
  EXPECT_FALSE(workspace::force_terminate(ignores)) << "gone";
  EXPECT_EQ(workspace::running_applications_with_bundle_identifier("com.kelbrin").size(), 1u);
  EXPECT_EQ(sim::terminate_requests(),
            (std::vector<std::pair<pid_t, bool>>{
                {obeys, false}, {ignores, false}, {late, false}, {ignores, true}, {ignores, true}}));
}

class PublishedWorkspace : public SimDirTest {
 protected:
  void TearDown() override {
    sim::reset_workspace();
    SimDirTest::TearDown();
  }
};

TEST_F(PublishedWorkspace, EveryChangeIsPublishedForOtherProcesses) {
  sim::reset_workspace();
  pid_t menu = sim::launch(
      {0, "Dropbox", "com.dropbox", "/Applications/Dropbox.app", ActivationPolicy::accessory, 1'750'000'000.5});
  pid_t mail = sim::launch({0, "Mail", "com.apple.mail", "/System/Applications/Mail.app"});
  workspace::activate(mail);
  base::Json state = read_sim_object(dir / "workspace.json");
  EXPECT_EQ(state["writer"], ::getpid());
  EXPECT_EQ(state["front"], mail);
  ASSERT_EQ(state["applications"].size(), 3u);
  EXPECT_EQ(state["applications"][0]["activationPolicy"], "accessory") << "the program lives in the menu bar";
  EXPECT_EQ(state["applications"][1],
            (base::Json{{"pid", menu}, {"name", "Dropbox"}, {"bundleIdentifier", "com.dropbox"},
                         {"bundlePath", "/Applications/Dropbox.app"}, {"activationPolicy", "accessory"},
                         {"launchDate", 1'750'000'000.5}}));
  EXPECT_EQ(state["applications"][2]["activationPolicy"], "regular");
  EXPECT_TRUE(state["applications"][2]["launchDate"].is_number()) << "launched now";

  sim::quit(mail);
  state = read_sim_object(dir / "workspace.json");
  EXPECT_TRUE(state["front"].is_null());
  EXPECT_EQ(state["applications"].size(), 2u);
}

}  // namespace
}  // namespace platform
