// Where the application lives: renaming a bundle of an earlier name, registering the login item
// again after it, and moving from the disk image into Applications, with the system programs'
// stand-ins run for real on the simulated Mac's disk.
#include "mac/install.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <mutex>

#include "base/files.h"
#include "base/log.h"
#include "base/process.h"
#include "mac/test_desktop.h"
#include "platform/kit/alert.h"
#include "platform/system/bundle.h"
#include "platform/system/file_manager.h"
#include "platform/system/process_end.h"
#include "platform/system/service_management.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
namespace fm = platform::file_manager;
using Runs = std::vector<std::vector<std::string>>;

class InstallTest : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::catch_process_end(true);
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mu);
      log.emplace_back(line);
    });
  }
  void TearDown() override {
    base::log::set_sink(nullptr);
    platform::sim::catch_process_end(false);
    platform::sim::set_main_bundle_executable_path(std::nullopt);
    platform::sim::set_process_arguments(std::nullopt);
    DesktopTest::TearDown();
  }

  // A bundle at a macOS path whose executable notes each start, with its arguments, in
  // ~/started; `mark` is a file inside that tells one copy from another.
  void make_bundle(const std::string& bundle, const std::string& mark = "") {
    fs::path local = fm::local_path(bundle);
    fs::path executable = local / "Contents" / "MacOS" / local.stem();
    fs::create_directories(executable.parent_path());
    base::files::write_atomic(executable,
                              "#!/bin/sh\necho \"$0 $*\" >> '" + (home / "started").string() +
                                  "'\n",
                              0755);
    if (!mark.empty()) base::files::write_atomic(local / "Contents" / "mark", mark);
  }
  void run_from(const std::string& bundle) {
    platform::sim::set_main_bundle_executable_path(bundle + "/Contents/MacOS/" +
                                                   fs::path(bundle).stem().string());
  }
  std::string mark_of(const std::string& bundle) {
    return base::files::read(fm::local_path(bundle) / "Contents" / "mark").value_or("(none)");
  }
  // The check on the main thread; the status it ended the process with, if it did.
  template <class F>
  std::optional<int> ends_with(F check) {
    std::optional<int> status;
    platform::main_run_loop().perform([&] {
      try {
        check();
      } catch (const platform::sim::ProcessEnded& e) {
        status = e.status;
      }
    });
    platform::main_run_loop().run_pending();
    return status;
  }
  bool logged(const std::string& text) {
    std::lock_guard lock(log_mu);
    for (const auto& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::string started() { return base::files::read(home / "started").value_or(""); }

  std::mutex log_mu;
  std::vector<std::string> log;
};

struct RenameCase {
  std::string name;
  std::string bundle;        // where the program runs from
  bool target_there = false; // an Orvessa.app beside it already
  bool renamed = false;
};

class RenameOldBundle : public InstallTest, public ::testing::WithParamInterface<RenameCase> {};

TEST_P(RenameOldBundle, OnlyAnOldNameOutsideTheDiskImageIsRenamedAndReopened) {
  const RenameCase& c = GetParam();
  std::string bundle = c.bundle;
  if (bundle.starts_with("~")) bundle = (home / bundle.substr(2)).string();
  const std::string target = (fs::path(bundle).parent_path() / "Orvessa.app").string();
  make_bundle(bundle, "old");
  if (c.target_there) make_bundle(target, "there");
  run_from(bundle);

  auto status = ends_with(rename_old_bundle);

  if (!c.renamed) {
    EXPECT_FALSE(status);
    EXPECT_EQ(mark_of(bundle), "old");
    EXPECT_TRUE(platform::sim::program_runs("open").empty());
    return;
  }
  EXPECT_EQ(status, 0);
  EXPECT_FALSE(fm::file_exists(bundle));
  EXPECT_EQ(mark_of(target), "old");
  EXPECT_EQ(platform::sim::program_runs("open"), (Runs{{"-n", target, "--args", "--renamed"}}));
  EXPECT_TRUE(::testing::eventually([&] { return started().find("--renamed") != std::string::npos; }))
      << "the renamed copy starts with --renamed";
  EXPECT_NE(started().find((fm::local_path(target) / "Contents/MacOS/").string()),
            std::string::npos)
      << started();
}

INSTANTIATE_TEST_SUITE_P(
    Names, RenameOldBundle,
    ::testing::Values(
        RenameCase{"KelbrinInApplications", "/Applications/Kelbrin.app", false, true},
        RenameCase{"QuillaneInAFolderOfTheUsers", "~/Apps/Quillane.app", false, true},
        RenameCase{"TargetAlreadyThere", "/Applications/Kelbrin.app", true, false},
        RenameCase{"OnTheDiskImage", "/Volumes/Kelbrin/Kelbrin.app", false, false},
        RenameCase{"AlreadyOrvessa", "/Applications/Orvessa.app", false, false},
        RenameCase{"AnotherName", "/Applications/Kelbrin Beta.app", false, false}),
    [](const auto& info) { return info.param.name; });

TEST_F(InstallTest, AnUnbundledRunIsNeverRenamed) {
  fs::create_directories(home / "Kelbrin.app");
  platform::sim::set_main_bundle_executable_path((home / "Kelbrin.app" / "Kelbrin").string());
  EXPECT_FALSE(ends_with(rename_old_bundle));
  EXPECT_TRUE(fs::exists(home / "Kelbrin.app"));
}

TEST_F(InstallTest, ARefusedRenameIsLoggedAndTheCopyRunsOn) {
  // The bundle has gone from under the running copy: the rename fails.
  run_from("/Applications/Kelbrin.app");
  EXPECT_FALSE(ends_with(rename_old_bundle));
  EXPECT_TRUE(logged("Could not rename /Applications/Kelbrin.app to Orvessa.app: "));
  EXPECT_FALSE(fm::file_exists("/Applications/Orvessa.app"));
  EXPECT_TRUE(platform::sim::program_runs("open").empty());
}

struct AfterRenameCase {
  std::string name;
  bool renamed_argument, packaged, at_login, registered_again;
};

class AfterRename : public InstallTest, public ::testing::WithParamInterface<AfterRenameCase> {};

TEST_P(AfterRename, TheLoginItemIsRegisteredAgainOnlyWhenItStartsAtLogin) {
  const auto& c = GetParam();
  const fs::path item = platform::sim_dir() / "login_item.json";
  if (c.at_login) {
    base::files::make_private_dir(platform::sim_dir());
    base::files::write_atomic(item, R"({"status": "enabled", "path": "/Applications/Kelbrin.app"})");
  }
  run_from(c.packaged ? "/Applications/Orvessa.app" : (home / "build").string());
  if (!c.packaged)
    platform::sim::set_main_bundle_executable_path((home / "build" / "Orvessa").string());
  std::vector<std::string> args{"Orvessa"};
  if (c.renamed_argument) args.push_back("--renamed");
  platform::sim::set_process_arguments(args);
  const auto before = base::files::read(item);

  after_rename();

  if (c.registered_again) {
    auto now = platform::read_sim_object(item);
    EXPECT_EQ(now.value("status", ""), "enabled");
    EXPECT_EQ(now.value("path", ""), "/Applications/Orvessa.app");
  } else {
    EXPECT_EQ(base::files::read(item), before);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterRename,
    ::testing::Values(AfterRenameCase{"RenamedAndStartingAtLogin", true, true, true, true},
                      AfterRenameCase{"RenamedButNotStartingAtLogin", true, true, false, false},
                      AfterRenameCase{"NotRenamed", false, true, true, false},
                      AfterRenameCase{"Unbundled", true, false, true, false}),
    [](const auto& info) { return info.param.name; });

class OfferInstall : public InstallTest {
 protected:
  void SetUp() override {
    InstallTest::SetUp();
    make_bundle("/Volumes/Orvessa/Orvessa.app", "new");
    run_from("/Volumes/Orvessa/Orvessa.app");
    make_bundle("/Applications/Orvessa.app", "installed");
    make_bundle("/Applications/Kelbrin.app", "older");
  }
  bool asked() {
    auto shown = platform::sim::shown_alerts();
    return !shown.empty() && shown[0].message_text == "Move Orvessa to Applications?";
  }
};

TEST_F(OfferInstall, NotNowLeavesEverythingAsItWas) {
  platform::sim::answer_alert(1);
  EXPECT_FALSE(ends_with(offer_install));
  ASSERT_TRUE(asked());
  EXPECT_EQ(platform::sim::shown_alerts()[0].buttons,
            (std::vector<std::string>{"Move to Applications", "Not Now"}));
  EXPECT_EQ(mark_of("/Applications/Orvessa.app"), "installed");
  EXPECT_EQ(mark_of("/Applications/Kelbrin.app"), "older");
  EXPECT_TRUE(platform::sim::program_runs().empty());
}

TEST_F(OfferInstall, OutsideADiskImageNothingIsOffered) {
  run_from("/Applications/Orvessa.app");
  EXPECT_FALSE(ends_with(offer_install));
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
}

TEST_F(OfferInstall, TheNewCopyReplacesTheInstalledOnesEndsThemAndStarts) {
  // An installed copy still running: its command line holds its bundle's executable.
  const fs::path running = fm::local_path("/Applications/Orvessa.app/Contents/MacOS/Orvessa");
  base::files::write_atomic(running, "#!/bin/sh\nexec tail -f /dev/null \"$0\"\n", 0755);
  base::ProcessOptions o;
  o.argv = {running.string()};
  base::Child installed(o);
  ASSERT_TRUE(::testing::eventually([&] {
    auto cmdline = base::files::read("/proc/" + std::to_string(installed.pid()) + "/cmdline");
    return cmdline && cmdline->find("tail") != std::string::npos;
  }));

  platform::sim::answer_alert(0);
  EXPECT_EQ(ends_with(offer_install), 0);

  EXPECT_EQ(mark_of("/Applications/Orvessa.app"), "new");
  EXPECT_FALSE(fm::file_exists("/Applications/Kelbrin.app"));
  EXPECT_FALSE(fm::file_exists("/Applications/.Orvessa.app.incoming"));
  auto ended = installed.wait(30);
  EXPECT_FALSE(ended.timed_out);
  EXPECT_EQ(ended.signal, SIGTERM);
  EXPECT_EQ(platform::sim::program_runs("open"), (Runs{{"-n", "/Applications/Orvessa.app"}}));
  EXPECT_TRUE(::testing::eventually([&] { return !started().empty(); }));
  EXPECT_NE(started().find(fm::local_path("/Applications/Orvessa.app").string()),
            std::string::npos);
}

TEST_F(OfferInstall, AFailedCopyLeavesTheInstalledCopyAsItWas) {
  base::files::write_atomic(platform::sim_dir() / "programs.json",
                            R"({"/usr/bin/ditto": "/bin/false"})");
  platform::sim::answer_alert(0);
  EXPECT_FALSE(ends_with(offer_install));
  EXPECT_TRUE(logged("Could not copy Orvessa to /Applications, running from the disk image"));
  EXPECT_EQ(mark_of("/Applications/Orvessa.app"), "installed");
  EXPECT_EQ(mark_of("/Applications/Kelbrin.app"), "older");
  EXPECT_FALSE(fm::file_exists("/Applications/.Orvessa.app.incoming"));
  EXPECT_TRUE(platform::sim::program_runs("pkill").empty());
  EXPECT_TRUE(platform::sim::program_runs("open").empty());
}

}  // namespace
}  // namespace mac
