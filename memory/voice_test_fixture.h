#pragma once
// What the meeting and dictation tests share: a scripted helper whose lines a test hands over
// one at a time, a controller with a fake back end and a test clock in a temporary home, and a
// simulated Mac folder for the real helper's runs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <condition_variable>
#include <deque>
#include <filesystem>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "base/files.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/settings.h"
#include "memory/helper_lines.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"

namespace memory::testing_voice {

// A helper run whose output is what the test says: lines pushed, then the end. Closing its
// input ends its output, as the real helper's does.
class ScriptedLines final : public HelperLines {
 public:
  explicit ScriptedLines(std::string error = "", int status = 0)
      : error_(std::move(error)), status_(status) {}

  void push(std::string line) {
    {
      std::lock_guard lock(mu_);
      lines_.push_back(std::move(line));
    }
    cv_.notify_all();
  }
  void end() {
    {
      std::lock_guard lock(mu_);
      ended_ = true;
    }
    cv_.notify_all();
  }
  bool input_closed() const {
    std::lock_guard lock(mu_);
    return closed_;
  }
  bool finished() const {
    std::lock_guard lock(mu_);
    return finished_;
  }

  std::optional<std::string> next_line() override {
    std::unique_lock lock(mu_);
    cv_.wait(lock, [&] { return !lines_.empty() || ended_; });
    if (lines_.empty()) return std::nullopt;
    std::string line = std::move(lines_.front());
    lines_.pop_front();
    return line;
  }
  void close_input() override {
    {
      std::lock_guard lock(mu_);
      closed_ = true;
    }
    end();
  }
  std::pair<std::string, int> finish() override {
    std::lock_guard lock(mu_);
    finished_ = true;
    return {error_, status_};
  }

 private:
  mutable std::mutex mu_;
  std::condition_variable cv_;
  std::deque<std::string> lines_;
  bool ended_ = false;
  bool closed_ = false;
  bool finished_ = false;
  std::string error_;
  int status_;
};

// A controller on a fake back end, in a temporary home, on a time zone of its own.
class VoiceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    core::drop_caches();
    core::set_backend(fake);
    sim_ = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(), "sim-");
    setenv("KELBRIN_SIM_DIR", sim_.c_str(), 1);
  }
  void TearDown() override {
    base::set_clock(nullptr);
    core::set_backend(nullptr);
    core::drop_caches();
    unsetenv("KELBRIN_SIM_DIR");
    std::filesystem::remove_all(sim_);
  }

  // Replaces the controller with one whose model operation is `revise`.
  void with_model(decltype(core::Services::revise) revise) {
    core::Services services;
    services.revise = std::move(revise);
    c = core::TextControl::create(services);
  }
  std::shared_ptr<base::TestClock> test_clock() {
    auto clock = std::make_shared<base::TestClock>(1'750'000'000.0);
    base::set_clock(clock);
    return clock;
  }
  void sim_file(const std::string& name, const std::string& text) {
    base::files::write_atomic(sim_ / name, text);
  }
  const std::filesystem::path& sim() const { return sim_; }

  ::testing::TempHome home;
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
  std::shared_ptr<::testing::FakeBackend> fake = std::make_shared<::testing::FakeBackend>();
  std::shared_ptr<core::TextControl> c = core::TextControl::create();

 private:
  std::filesystem::path sim_;
};

}  // namespace memory::testing_voice
