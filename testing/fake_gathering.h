#pragma once
// A gathering role for tests: it offers every operation (a test can take any optional one
// away), records every call and answers from its script, or with nothing gathered. The whole
// fake back end holds one; a test of the memory's loops can hold its own.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/gathering.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeGathering : public core::Gathering {
 public:
  explicit FakeGathering(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>())
      : recorder_(std::move(recorder)) {}
  ~FakeGathering() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  std::vector<core::MessageRow> scrape_messages() override {
    return recorder_->call<std::vector<core::MessageRow>>(
        core::Op::scrape_messages, base::Json::array(), [&] { return Gathering::scrape_messages(); });
  }
  void watch_replies(const base::Json& context, const std::string& channel,
                     const std::string& text) override {
    recorder_->call<void>(
        core::Op::watch_replies, base::Json::array({context, channel, text}),
        [&] { Gathering::watch_replies(context, channel, text); }, context, channel, text);
  }
  std::vector<core::MessageRow> watch_screen() override {
    return recorder_->call<std::vector<core::MessageRow>>(
        core::Op::watch_screen, base::Json::array(), [&] { return Gathering::watch_screen(); });
  }
  std::vector<core::MessageRow> recent_texts(int days) override {
    return recorder_->call<std::vector<core::MessageRow>>(
        core::Op::recent_texts, base::Json::array({days}),
        [&] { return Gathering::recent_texts(days); }, days);
  }
  std::vector<core::MessageRow> recent_events(int days) override {
    return recorder_->call<std::vector<core::MessageRow>>(
        core::Op::recent_events, base::Json::array({days}),
        [&] { return Gathering::recent_events(days); }, days);
  }
  std::vector<core::DocumentRow> recent_documents(int days, int count) override {
    return recorder_->call<std::vector<core::DocumentRow>>(
        core::Op::recent_documents, base::Json::array({days, count}),
        [&] { return Gathering::recent_documents(days, count); }, days, count);
  }
  bool user_active() override {
    return recorder_->call<bool>(core::Op::user_active, base::Json::array(),
                                 [&] { return Gathering::user_active(); });
  }
  std::optional<int> battery() override {
    return recorder_->call<std::optional<int>>(core::Op::battery, base::Json::array(),
                                               [&] { return Gathering::battery(); });
  }
  core::Texts downloaded_since(double epoch) override {
    return recorder_->call<core::Texts>(core::Op::downloaded_since, base::Json::array({epoch}),
                                        [&] { return Gathering::downloaded_since(epoch); }, epoch);
  }

 private:
  std::shared_ptr<FakeRecorder> recorder_;
};

}  // namespace testing
