#include "platform/spelling/spell_checker.h"

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <unordered_set>

#include "base/log.h"
#include "base/resources.h"
#include "base/text.h"
#include "platform/desktop/run_loop.h"
#include "platform/spelling/speller.h"
#include "platform/spelling/spelling_sources.h"

namespace platform::spell {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

// Set once the program has started loading every dictionary in the background: from
// then on a question never waits for a load, and a dictionary still loading answers as a
// language without one does. Until then (tests) the first question loads what it needs.
std::atomic<bool> loading_in_background{false};

// One language: hunspell, which checks a word, and the spelling engine, which corrects,
// guesses and completes. Hunspell objects are not safe for concurrent calls, so each is used
// under its own lock; the engine is immutable once built.
class Dictionary {
 public:
  explicit Dictionary(Language language) : language_(std::move(language)) {}

  // Both stages, in order; a later caller waits for the first.
  void load() {
    load_checker();
    load_speller();
  }

  // The stage a question needs, or null when the language has none or it is still loading.
  // Without the background load, a check builds only hunspell: only corrections, guesses and
  // completions need the engine, whose index takes seconds where the build's does not fit.
  Hunspell* checker() {
    if (!loading_in_background) load_checker();
    return checker_ready_ ? hunspell_.get() : nullptr;
  }
  const Speller* speller() {
    if (!loading_in_background) load();
    return speller_ready_ ? speller_.get() : nullptr;
  }

  bool spelled_right(const std::string& word) { return !checker() || accepts(word); }

  const std::string& short_name() const { return language_.short_name; }

  // The engine's ranking of a misspelled word. On the main thread the last one stays for the
  // rest of the run loop's turn: the correction and the guesses of one word, asked in one
  // call, rank it once, and a later call ranks afresh.
  std::vector<Speller::Scored> ranked(const Speller& engine, const std::string& word) {
    RunLoop& loop = main_run_loop();
    if (!loop.is_main_thread()) return engine.ranked(word);
    const unsigned long turn = loop.turn();
    std::lock_guard lock(last_mu_);
    if (last_ && last_->turn == turn && last_->word == word) return last_->ranked;
    last_ = LastRanked{turn, word, engine.ranked(word)};
    return last_->ranked;
  }

  // A name of the delivered list, exactly as written there.
  bool name(const std::string& word) {
    std::call_once(names_once_, [this] {
      if (language_.script != Script::latin) return;
      std::ifstream in(base::resources_dir() / "names.txt");
      std::string line;
      while (std::getline(in, line))
        if (!line.empty() && line[0] != '#') names_.insert(line);
    });
    return names_.contains(word);
  }

 private:
  void load_checker() {
    std::call_once(checker_once_, [this] {
      const Speller::Sources s = delivered_sources(language_);
      std::error_code ec;
      if (fs::exists(s.affixes, ec) && fs::exists(s.dictionary, ec))
        hunspell_ = std::make_unique<Hunspell>(s.affixes.c_str(), s.dictionary.c_str());
      checker_ready_ = true;
    });
  }
  void load_speller() {
    std::call_once(speller_once_, [this] {
      if (hunspell_) {
        Speller::Sources s = delivered_sources(language_);
        s.accepts = [this](const std::string& word) { return accepts(word); };
        speller_ = std::make_unique<Speller>(std::move(s));
      }
      speller_ready_ = true;
    });
  }

  // Once hunspell has loaded.
  bool accepts(const std::string& word) {
    std::lock_guard lock(mu_);
    return hunspell_accepts(*hunspell_, language_.script, word);
  }

  Language language_;
  std::once_flag checker_once_, speller_once_, names_once_;
  std::atomic<bool> checker_ready_{false}, speller_ready_{false};
  std::unique_ptr<Hunspell> hunspell_;
  std::unique_ptr<Speller> speller_;
  std::mutex mu_;
  std::unordered_set<std::string> names_;
  struct LastRanked {
    unsigned long turn;
    std::string word;
    std::vector<Speller::Scored> ranked;
  };
  std::mutex last_mu_;
  std::optional<LastRanked> last_;
};

// A language named by its code or a regional one ("en", "en_GB"), by the dictionary's own.
Dictionary* dictionary(const std::string& language) {
  static auto* dictionaries = [] {
    auto* all = new std::vector<Dictionary*>;
    for (const Language& l : delivered_languages()) all->push_back(new Dictionary(l));
    return all;
  }();
  for (Dictionary* d : *dictionaries)
    if (language.rfind(d->short_name(), 0) == 0) return d;
  return nullptr;
}

struct ScriptedAnswers {
  std::mutex mu;
  std::map<std::tuple<std::string, long, long, std::string>, sim::Scripted> answers;
};
ScriptedAnswers& scripts() {
  static auto* s = new ScriptedAnswers;
  return *s;
}
std::optional<sim::Scripted> scripted(const std::string& t, NSRange r, const std::string& lang) {
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  if (s.answers.empty()) return std::nullopt;
  auto it = s.answers.find({t, r.location, r.length, lang});
  if (it == s.answers.end()) return std::nullopt;
  return it->second;
}

std::string word_at(NSRange range, const std::string& t) {
  std::u16string units = text::to_u16(t);
  if (range.location < 0 || range.length <= 0 || range.location >= long(units.size())) return {};
  return text::from_u16(std::u16string_view(units).substr(range.location, range.length));
}

// Letters make a word; an apostrophe (or a Hebrew acronym's quote) joins two runs of letters.
bool joins(char32_t c) {
  return c == U'\'' || c == U'\u2019' || c == U'"' || c == U'\u05F3' || c == U'\u05F4';
}

}  // namespace

NSRange check_spelling(const std::string& t, long start, const std::string& language) {
  Dictionary* dict = dictionary(language);
  if (!dict) return {NOT_FOUND, 0};
  std::u32string cps = text::to_u32(t);
  long unit = 0;
  std::size_t i = 0;
  auto width = [](char32_t c) { return c > 0xFFFF ? 2L : 1L; };
  while (i < cps.size() && unit < start) unit += width(cps[i++]);
  while (i < cps.size()) {
    if (!text::is_alnum(cps[i])) {
      unit += width(cps[i++]);
      continue;
    }
    std::size_t end = i;
    bool letters = false;
    while (end < cps.size() && (text::is_alnum(cps[end]) ||
                                (joins(cps[end]) && end + 1 < cps.size() &&
                                 text::is_alpha(cps[end + 1]) && end > i))) {
      letters = letters || text::is_alpha(cps[end]);
      ++end;
    }
    long length = 0;
    for (std::size_t k = i; k < end; ++k) length += width(cps[k]);
    if (letters && !dict->spelled_right(text::from_u32(std::u32string_view(cps).substr(i, end - i))))
      return {unit, length};
    unit += length;
    i = end;
  }
  return {NOT_FOUND, 0};
}

std::vector<std::string> guesses(NSRange range, const std::string& t,
                                 const std::string& language) {
  if (auto s = scripted(t, range, language); s && s->guesses) return *s->guesses;
  Dictionary* dict = dictionary(language);
  std::string word = word_at(range, t);
  if (!dict || word.empty() || dict->spelled_right(word)) return {};
  const Speller* speller = dict->speller();
  return speller ? Speller::guesses(dict->ranked(*speller, word)) : std::vector<std::string>{};
}

// The correction the system makes by itself: only of a misspelled word of letters, never of
// a name or a word in capitals throughout, and only when one form is clearly the likeliest.
std::optional<std::string> correction(NSRange range, const std::string& t,
                                      const std::string& language) {
  if (auto s = scripted(t, range, language); s && s->correction) return *s->correction;
  Dictionary* dict = dictionary(language);
  std::string word = word_at(range, t);
  if (!dict || word.empty() || dict->spelled_right(word) || dict->name(word)) return std::nullopt;
  const std::u32string letters = text::to_u32(word);
  if (std::any_of(letters.begin(), letters.end(), [](char32_t c) { return text::is_digit(c); }))
    return std::nullopt;
  if (text::length(word) > 1 && text::upper(word) == word && text::lower(word) != word)
    return std::nullopt;
  const Speller* speller = dict->speller();
  return speller ? speller->correction(word, dict->ranked(*speller, word)) : std::nullopt;
}

std::vector<std::string> completions(NSRange range, const std::string& t,
                                     const std::string& language) {
  Dictionary* dict = dictionary(language);
  std::string partial = word_at(range, t);
  if (!dict || partial.empty()) return {};
  const Speller* speller = dict->speller();
  return speller ? speller->completions(partial) : std::vector<std::string>{};
}

// The languages load one after the other on one thread, the quickest first: on a busy or a
// single processor, English corrects after its own load rather than after sharing the processor
// with Hebrew's, which takes some eight times as long.
void load_in_background() {
  if (loading_in_background.exchange(true)) return;
  std::thread([] {
    for (const Language& language : delivered_languages()) {
      Dictionary* dict = dictionary(language.short_name);
      dict->load();
      // The log tells when corrections begin, which start-up is measured to.
      base::log::line("Spell checker " + language.name + ": " +
                      (dict->speller() ? "corrects from now" : "no dictionary"));
    }
  }).detach();
}

namespace sim {

void script(const std::string& t, NSRange range, const std::string& language,
            Scripted answers) {
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  s.answers[{t, range.location, range.length, language}] = std::move(answers);
}

void wait_until_loaded() {
  for (const char* language : {"en", "he"}) dictionary(language)->load();
}

const Speller* speller(const std::string& language) {
  Dictionary* dict = dictionary(language);
  return dict ? dict->speller() : nullptr;
}

void reset_spelling() {
  auto& s = scripts();
  std::lock_guard lock(s.mu);
  s.answers.clear();
}

}  // namespace sim

}  // namespace platform::spell
