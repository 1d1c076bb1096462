#pragma once
// A spelling role for tests: it offers every operation (a test can take any optional one away),
// records every call and answers from its script, or as a spell checker that knows every word
// and a user who picks nothing. The whole fake back end holds one; a test can hold its own.
#include <memory>
#include <optional>
#include <string>

#include "core/spelling_role.h"
#include "testing/fake_field.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeSpelling : public core::Spelling {
 public:
  explicit FakeSpelling(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>())
      : recorder_(std::move(recorder)) {}
  ~FakeSpelling() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  core::Texts guesses(const std::string& word, const std::string& language) override {
    return recorder_->call<core::Texts>(core::Op::guesses, base::Json::array({word, language}),
                                        [&] { return Spelling::guesses(word, language); }, word,
                                        language);
  }
  std::optional<std::string> correction(const std::string& word,
                                        const std::string& language) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::correction, base::Json::array({word, language}),
        [&] { return Spelling::correction(word, language); }, word, language);
  }
  // Unscripted, the word alone, as the core falls back to.
  core::Texts guesses_in_context(const std::string& text, long start, long length,
                                 const std::string& language) override {
    return recorder_->call<core::Texts>(
        core::Op::guesses_in_context, base::Json::array({text, start, length, language}),
        [&] { return Spelling::guesses_in_context(text, start, length, language); }, text, start,
        length, language);
  }
  std::optional<std::string> correction_in_context(const std::string& text, long start,
                                                   long length,
                                                   const std::string& language) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::correction_in_context, base::Json::array({text, start, length, language}),
        [&] { return Spelling::correction_in_context(text, start, length, language); }, text,
        start, length, language);
  }
  std::optional<std::string> contextual_spelling_choice(const std::string& text, long start,
                                                        long length, const std::string& language,
                                                        const core::Texts& candidates,
                                                        const std::string& above) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::contextual_spelling_choice,
        base::Json::array({text, start, length, language, base::Json(candidates), above}),
        [&] {
          return Spelling::contextual_spelling_choice(text, start, length, language, candidates,
                                                      above);
        },
        text, start, length, language, candidates, above);
  }
  std::optional<std::string> sentence_spelling(const std::string& sentence,
                                               const std::string& above) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::sentence_spelling, base::Json::array({sentence, above}),
        [&] { return Spelling::sentence_spelling(sentence, above); }, sentence, above);
  }
  std::optional<std::string> pick_spelling(const core::FieldRef& field, const std::string& word,
                                           const core::Texts& fixes,
                                           std::optional<long> start) override {
    return recorder_->call<std::optional<std::string>>(
        core::Op::pick_spelling,
        base::Json::array({field_name(field), word, base::Json(fixes), fake_call::opt(start)}),
        [&] { return Spelling::pick_spelling(field, word, fixes, start); }, field, word, fixes,
        start);
  }

 private:
  std::shared_ptr<FakeRecorder> recorder_;
};

}  // namespace testing
