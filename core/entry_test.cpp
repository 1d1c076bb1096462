#include "core/entry.h"

#include <gtest/gtest.h>

#include <future>

#include "base/files.h"
#include "base/regex.h"
#include "base/state_file.h"
#include "core/controller.h"
#include "core/settings.h"
#include "testing/eventually.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

using testing::FakeBackend;

class StartUpTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    drop_caches();
    fake = std::make_shared<FakeBackend>();
    startup.backend = fake;
    startup.executable = "/work/build/app/Orvessa";  // a development run
    startup.take_streams = false;  // the test program keeps its own (the program's are tested whole)
    // What earlier tests of this program set aside while nobody listened is not this run's.
    base::on_set_aside({});
  }
  void TearDown() override {
    base::on_set_aside({});
    set_backend(nullptr);
    drop_caches();
  }
  // Runs start-up and gives what it wrote on standard output.
  std::string run() {
    ::testing::internal::CaptureStdout();
    status = main(startup);
    return ::testing::internal::GetCapturedStdout();
  }
  std::vector<std::string> calls_among(const std::set<std::string>& wanted) {
    std::vector<std::string> out;
    for (const auto& op : fake->ops_called())
      if (wanted.count(op)) out.push_back(op);
    return out;
  }

  std::shared_ptr<FakeBackend> fake;
  Startup startup;
  int status = -1;
};

TEST_F(StartUpTest, ADevelopmentRunWritesTheBannerStartsTheControllerAndHandsOverToTheTray) {
  startup.services.product_version = [] { return std::optional<std::string>("27.0"); };
  std::string out = run();
  EXPECT_EQ(status, 0);
  static const base::Regex shape(
      R"re(^\n=== \d{4}-\d\d-\d\d \d\d:\d\d:\d\d Orvessa 1\.1\.32 on 27\.0 \S+ ===\nOrvessa running\.\n$)re");
  EXPECT_TRUE(shape.contains(out)) << out;
  EXPECT_EQ(calls_among({"rename_old_bundle", "after_rename", "offer_install", "single_instance",
                         "is_input_control_enabled", "listen_keys", "listen_mouse", "run_tray"}),
            (std::vector<std::string>{"rename_old_bundle", "after_rename", "offer_install",
                                      "single_instance", "is_input_control_enabled",
                                      "listen_keys", "listen_mouse", "run_tray"}));
  ASSERT_NE(fake->tray_control(), nullptr);
  EXPECT_EQ(fake->tray_control()->threads_started().front(), "kelbrin_worker");
  EXPECT_EQ(fake->count("request_permission"), 0);
}

// The settings file did not read: the program starts on its defaults and says so once.
TEST_F(StartUpTest, SettingsThatDidNotReadAreToldOfOnce) {
  base::files::write_atomic(home / ".kelbrin.json", "{\"vendor\": ");
  run();
  EXPECT_EQ(status, 0);
  const auto told = fake->calls_of("notify");
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0][0], "Orvessa");
  EXPECT_TRUE(told[0][1].get<std::string>().starts_with(".kelbrin.json could not be read: Orvessa goes on without it"))
      << told[0][1];
}

TEST_F(StartUpTest, ASecondCopySaysSoAndStartsNothing) {
  fake->answer(Op::single_instance, false);
  std::string out = run();
  EXPECT_EQ(status, 0);
  EXPECT_NE(out.find(" ===\nAnother Orvessa is running: this one quits.\n"), std::string::npos)
      << out;
  EXPECT_EQ(out.find("Orvessa running."), std::string::npos);
  EXPECT_EQ(fake->count("listen_keys"), 0);
  EXPECT_EQ(fake->count("run_tray"), 0);
  EXPECT_EQ(fake->count("is_input_control_enabled"), 0);
}

TEST_F(StartUpTest, ABackEndWithoutTheOptionalStepsAlwaysGoesOn) {
  fake->lack(Op::single_instance);
  fake->lack(Op::rename_old_bundle);
  fake->lack(Op::after_rename);
  std::string out = run();
  EXPECT_NE(out.find("Orvessa running.\n"), std::string::npos);
  EXPECT_EQ(fake->count("single_instance"), 0);
  EXPECT_EQ(fake->count("rename_old_bundle"), 0);
  EXPECT_EQ(fake->count("offer_install"), 1);
}

TEST_F(StartUpTest, WithoutAccessibilityThePermissionIsAskedFor) {
  fake->answer(Op::is_input_control_enabled, false);
  run();
  EXPECT_EQ(fake->count("request_permission"), 1);
}

TEST_F(StartUpTest, TheOnDeviceModelIsCheckedOnlyWhenTheFileNamesItsVendor) {
  // A check, once started, keeps its copy of the function (and the token in it) until the
  // gate opens: the copies alive show whether one was started, with nothing to wait for.
  std::promise<void> open;
  std::shared_future<void> gate = open.get_future().share();
  auto first_token = std::make_shared<int>();
  startup.services.apple_available = [first_token, gate] { gate.wait(); };
  base::files::write_atomic(home / ".kelbrin.json", R"({"vendor": "anthropic"})");
  run();

  auto checked = std::make_shared<std::promise<void>>();
  startup.services.apple_available = [checked, gate] {
    checked->set_value();
    gate.wait();
  };
  base::files::write_atomic(home / ".kelbrin.json", R"({"vendor": "apple"})");
  run();  // its controller takes the first one's place in the back end
  EXPECT_TRUE(::testing::eventually_ready(checked->get_future()));
  EXPECT_EQ(first_token.use_count(), 1) << "the first start-up checked too";
  open.set_value();
}

TEST(Entry, EmbedServesEmbeddingsAndLoadingTheCoreHooksTheMemory) {
  int hooked = 0, served = 0;
  Startup s;
  s.take_streams = false;
  s.services.hook_new_rows = [&] { ++hooked; };
  s.services.serve_embeddings = [&] { ++served; };
  EXPECT_EQ(entry({"Orvessa", "--renamed", "--embed"}, s), 0);
  EXPECT_EQ(hooked, 1);
  EXPECT_EQ(served, 1);
}

TEST(Entry, WithoutABackEndTheApplicationFailsWithALoadError) {
  testing::TempHome home;
  set_backend(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  Startup s;
  s.take_streams = false;
  int status = entry({"Orvessa"}, s);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("No back end for this platform"), std::string::npos) << err;
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
}

}  // namespace
}  // namespace core
