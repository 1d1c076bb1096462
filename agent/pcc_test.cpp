#include "agent/pcc.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "base/clock.h"
#include "base/files.h"
#include "core/debug_log.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;
using testing::FakeVendor;
using testing::VendorReply;

// The local model server played by the fake vendor, on the port the simulated Mac gives 1976.
class LocalServer : public ::testing::Test {
 protected:
  const bool debug_was_ = core::debug_on();  // the switch is the process's: given back as found
  void SetUp() override {
    base::files::make_private_dir(platform::sim_dir());
    base::files::write_atomic(platform::sim_dir() / "ports.json",
                              "{\"1976\": " + std::to_string(server.port()) + "}");
  }
  void TearDown() override {
    base::set_clock(nullptr);
    core::set_debug(debug_was_);
  }
  int health_checks() const {
    int checks = 0;
    for (const auto& request : server.requests()) checks += request.path == "/health";
    return checks;
  }

  testing::TempHome home;
  FakeVendor server;
};

// Lets each of the checks' pauses pass on the test clock until the start is over.
void pause_until_ready(base::TestClock& clock, std::future<bool>& started) {
  while (started.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
    if (clock.waiters() > 0) clock.advance(0.5);
    else std::this_thread::yield();
  }
}

VendorReply text_reply(std::string body) {
  VendorReply reply;
  reply.body = std::move(body);
  reply.content_type = "text/plain";
  return reply;
}

// The chat's box may have capitalised the words, or the user typed them so.
TEST(UsePcc, TheSwitchIsFoundHoweverItIsCapitalised) {
  for (const char* said : {"use pcc", "Use pcc", "Use PCC.", "USE PCC", "Use Pcc: what's new?", "ok, use pcc"})
    EXPECT_TRUE(USE_PCC().contains(said)) << said;
  for (const char* said : {"use pc", "reuse pcc", "use pccs", "usepcc"}) EXPECT_FALSE(USE_PCC().contains(said)) << said;
}

TEST_F(LocalServer, IsUpOnlyWhenItsHealthNamesPccAvailable) {
  struct Case {
    const char* name;
    VendorReply health;
    bool up;
  };
  const Case cases[] = {
      {"the local server's answer", testing::echo_reply({.method = "GET", .path = "/health"}), true},
      {"a plain ok", text_reply("ok"), false},
      {"no pcc entry", VendorReply::json({{"models", {{{"name", "base"}, {"available", true}}}}}), false},
      {"available as text", VendorReply::json({{"models", {{{"name", "pcc"}, {"available", "true"}}}}}),
       false},
      {"not available", VendorReply::json({{"models", {{{"name", "pcc"}, {"available", false}}}}}), false},
  };
  for (const Case& c : cases) {
    server.reply(c.health);
    EXPECT_EQ(_pcc_up(), c.up) << c.name;
  }
  EXPECT_EQ(PCC_URL(), "http://127.0.0.1:" + std::to_string(server.port()));
  server.stop();
  EXPECT_FALSE(_pcc_up()) << "a refused port";
}

TEST_F(LocalServer, OnlyAPlainYesStartsIt) {
  for (core::ConfirmAnswer answer : {core::ConfirmAnswer(std::string("always")), core::ConfirmAnswer(false)}) {
    std::vector<core::ConfirmRequest> asked;
    auto confirm = [&](const core::ConfirmRequest& request) {
      asked.push_back(request);
      return answer;
    };
    EXPECT_FALSE(_start_pcc(confirm, true));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].title, "להפעיל את Private Cloud Compute?");
    EXPECT_EQ(asked[0].details,
              "זה דורש ש-fm serve של אפל ירוץ ב-Terminal. Orvessa יפתח חלון Terminal שמריץ:\n\n"
              "fm serve --port 1976");
    EXPECT_EQ(asked[0].button, "פתח Terminal");
  }
  EXPECT_FALSE(_start_pcc({}, false)) << "no one to ask";
  EXPECT_TRUE(platform::sim::program_runs("open").empty());
  EXPECT_EQ(health_checks(), 0);
}

TEST_F(LocalServer, AYesOpensTheCommandInTerminalAndWaitsFortyChecksForTheServer) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  core::set_debug(true);
  server.answer_rest([](const testing::VendorRequest&) { return text_reply("starting"); });
  std::vector<core::ConfirmRequest> asked;
  auto yes = [&](const core::ConfirmRequest& request) {
    asked.push_back(request);
    return core::ConfirmAnswer(true);
  };
  auto started = std::async(std::launch::async, [&] { return _start_pcc(yes, false); });
  pause_until_ready(*clock, started);
  EXPECT_FALSE(started.get());
  EXPECT_EQ(health_checks(), 40);
  EXPECT_NE(base::files::read(core::DEBUG_PATH()).value_or("").find("fm serve did not come up"),
            std::string::npos);
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Start Private Cloud Compute?");
  EXPECT_EQ(asked[0].button, "Open Terminal");

  const auto runs = platform::sim::program_runs("open");
  ASSERT_EQ(runs.size(), 1u);
  ASSERT_EQ(runs[0].size(), 3u);
  EXPECT_EQ(runs[0][0], "-a");
  EXPECT_EQ(runs[0][1], "Terminal");
  const std::filesystem::path file = runs[0][2];
  EXPECT_EQ(file.filename(), "kelbrin_fm_serve.command");
  EXPECT_EQ(base::files::read(file), "#!/bin/zsh\nexec /usr/bin/fm serve --port 1976\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0700u) << "a private folder of its own";
  std::filesystem::remove_all(file.parent_path());
}

TEST_F(LocalServer, AServerThatComesUpEndsTheWaitAtOnce) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  server.reply({text_reply("starting"), text_reply("starting")});
  server.answer_rest(testing::echo_reply);
  auto yes = [](const core::ConfirmRequest&) { return core::ConfirmAnswer(true); };
  auto started = std::async(std::launch::async, [&] { return _start_pcc(yes, false); });
  pause_until_ready(*clock, started);
  EXPECT_TRUE(started.get());
  EXPECT_EQ(health_checks(), 3);
  for (const auto& run : platform::sim::program_runs("open")) {
    std::filesystem::remove_all(std::filesystem::path(run.back()).parent_path());
  }
}

}  // namespace
}  // namespace agent
