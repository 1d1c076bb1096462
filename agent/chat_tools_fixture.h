#pragma once
// A chat turn's tool table for tests of its handlers: a real memory database in a temporary
// home on a test clock, the fake back end, the real helper program for the tools it runs, and a
// turn whose every status line and question is kept.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "agent/apple_helper.h"
#include "agent/local_handlers.h"
#include "build_paths.h"
#include "core/backend.h"
#include "memory/memory_test_home.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/time_zone.h"
#include "testing/model_script.h"

namespace agent {

class ChatTools : public memory::testing_home::MemoryHome {
 protected:
  static constexpr double NOW = 1'750'000'000.0;
  static constexpr double HOUR = 3600;
  static constexpr double DAY = 86400;

  void SetUp() override {
    MemoryHome::SetUp();
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    _use_vimbry(VIMBRY_BINARY);
    turn->vendor = "apple";
    turn->chat_id = "1749990000000000000";
    turn->message = "My message: who is she?";
  }
  void TearDown() override {
    _forget_helpers();
    _use_vimbry({});
    core::set_backend(nullptr);
    MemoryHome::TearDown();
  }

  // Runs one tool of the turn's table, its status lines kept in said.
  std::string call(const std::string& name, const base::Json& arguments = base::Json::object()) {
    TurnTools tools(turn->hebrew, {});
    add_local_handlers(tools, turn);
    const std::optional<Handler> handler = tools.handler(name);
    if (!handler) throw std::logic_error("no handler for " + name);
    return (*handler)(arguments, [this](const std::string& words) { said.push_back(words); }).text;
  }

  // The turn asks through this: every question is kept and answered with the next answer.
  void answering(std::vector<core::ConfirmAnswer> answers) {
    answers_ = std::move(answers);
    turn->confirm = [this](const core::ConfirmRequest& request) {
      asked.push_back(request);
      if (answers_.empty()) return core::ConfirmAnswer(false);
      core::ConfirmAnswer next = answers_.front();
      answers_.erase(answers_.begin());
      return next;
    };
  }

  TurnFacts facts() const {
    return turn->state->with([](const TurnFacts& f) { return f; });
  }

  testing::ScopedTimeZone zone{"UTC"};
  std::shared_ptr<testing::FakeBackend> fake;
  std::shared_ptr<TurnContext> turn = std::make_shared<TurnContext>();
  testing::ModelScript model{home_.path()};
  std::vector<std::string> said;
  std::vector<core::ConfirmRequest> asked;

 private:
  std::vector<core::ConfirmAnswer> answers_;
};

}  // namespace agent
