#pragma once
// A controller whose model is a script: each test says what the model answers (and how it
// streams) for a prompt and a text, on a fake desktop with a test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "core/controller.h"
#include "core/settings.h"
#include "core/typing_test_fixture.h"

namespace core::test {

struct ModelCall {
  std::string text;
  std::string prompt;
  double timeout;
};

class AssistTest : public TypingTest {
 protected:
  using Model = std::function<std::string(const std::string& text, const ReviseCall& call)>;

  void SetUp() override {
    TypingTest::SetUp();
    clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    Services services;
    services.revise = [this](const std::string& text, const base::Json&, const std::string&,
                             const ReviseCall& call) {
      Model m;
      {
        std::lock_guard lock(mu);
        calls.push_back({text, call.prompt, call.timeout});
        m = model;
      }
      return m ? m(text, call) : std::string();
    };
    services.facts = [] { return std::vector<std::string>{"I am Noa"}; };
    c = TextControl::create(services);
  }
  void TearDown() override {
    // The suggestions' threads wait on this clock and call this fixture's model.
    c->stop();
    base::set_clock(nullptr);
    TypingTest::TearDown();
  }

  std::shared_ptr<::testing::FakeField> field(const std::string& text) {
    ::testing::FakeField f;
    f.name = "box";
    f.text = text;
    return fake->focus(f);
  }
  void answer_with(Model m) {
    std::lock_guard lock(mu);
    model = std::move(m);
  }
  std::vector<ModelCall> model_calls() {
    std::lock_guard lock(mu);
    return calls;
  }
  // Runs a job on a thread of its own, moving the test clock on whenever it waits.
  template <class F>
  void run(F job) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      job();
      done = true;
    });
    while (!done) {
      if (clock->waiters() > 0) clock->advance(0.01);
      std::this_thread::yield();
    }
    t.join();
  }

  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<TextControl> c;
  std::mutex mu;
  Model model;
  std::vector<ModelCall> calls;
};

}  // namespace core::test
