// A word end costs the user a pause only if the check is slow: keys typed meanwhile are held
// back. The check is timed from the key to the planned keystrokes, over the delivered word
// lists, with a spell checker that answers at once; the system spell checker's own suggest on
// the same words shows what the real one adds.
#include <benchmark/benchmark.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if __has_include(<hunspell/hunspell.hxx>)
#include <hunspell/hunspell.hxx>
#define HAVE_HUNSPELL 1
#endif

#include "base/clock.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/lexicon.h"
#include "core/live_correction.h"
#include "core/settings.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace {

const std::map<std::string, std::string> MISSPELLED{
    {"recieve", "receive"},   {"definately", "definitely"}, {"seperate", "separate"},
    {"occured", "occurred"},  {"untill", "until"},          {"wierd", "weird"},
    {"becuase", "because"},   {"tommorow", "tomorrow"},
};

void BM_WordEndCheck(benchmark::State& state) {
  testing::TempHome home;
  core::drop_caches();
  base::set_clock(std::make_shared<base::SkippingClock>());
  auto fake = std::make_shared<testing::FakeBackend>();
  using Correction = std::optional<std::string>(const std::string&, const long&, const long&,
                                                const std::string&);
  fake->script<Correction>(core::Op::correction_in_context,
                           [](const std::string& text, const long& start, const long& length,
                              const std::string&) -> std::optional<std::string> {
                             auto it = MISSPELLED.find(base::text::slice(text, start, start + length));
                             if (it == MISSPELLED.end()) return std::nullopt;
                             return it->second;
                           });
  fake->script<core::Texts(const std::string&, const std::string&)>(
      core::Op::guesses, [](const std::string& word, const std::string&) {
        auto it = MISSPELLED.find(word);
        return it == MISSPELLED.end() ? core::Texts{} : core::Texts{it->second};
      });
  fake->lack(core::Op::contextual_spelling_choice);
  fake->lack(core::Op::sentence_spelling);
  core::set_backend(fake);
  core::use_lexicon(std::make_shared<core::Lexicon>(core::Lexicon::delivered()));
  auto control = core::TextControl::create();

  std::vector<std::string> texts;
  for (const auto& [word, fix] : MISSPELLED) texts.push_back("I think we will " + word + " ");
  testing::FakeField field;
  field.name = "box";
  auto f = fake->focus(field);
  // Warm the lists and caches once.
  f->text = texts[0];
  core::check_active_text(*control, 0, std::string(" "));

  // The time is taken up to the moment the keystrokes are handed to the back end: what the
  // check does after that (the day's counts) no longer holds the user's keys.
  std::chrono::steady_clock::time_point planned;
  fake->script<void(const int&, const std::string&, const bool&)>(
      core::Op::retype,
      [&](const int&, const std::string&, const bool&) { planned = std::chrono::steady_clock::now(); });
  std::size_t i = 0, fixed = 0;
  for (auto _ : state) {
    f->text = texts[i++ % texts.size()];
    control->typing.with([](core::TypingState& t) {
      t.respelled.reset();
      t.kept.reset();
    });
    fake->forget_calls();
    const auto start = std::chrono::steady_clock::now();
    if (core::check_active_text(*control, 0, std::string(" "))) ++fixed;
    const auto end = state.range(0) ? std::chrono::steady_clock::now() : planned;
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
  }
  state.counters["fixed"] = static_cast<double>(fixed);
  base::set_clock(nullptr);
  core::set_backend(nullptr);
}
// Arg 0: up to the planned keystrokes; arg 1: the whole check, with the day's count written.
BENCHMARK(BM_WordEndCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseManualTime();

#ifdef HAVE_HUNSPELL
void BM_HunspellSuggest(benchmark::State& state) {
  Hunspell checker("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  std::vector<std::string> words;
  for (const auto& [word, fix] : MISSPELLED) words.push_back(word);
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(checker.suggest(words[i++ % words.size()]));
}
BENCHMARK(BM_HunspellSuggest)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
