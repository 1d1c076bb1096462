#include "platform/spell_checker.h"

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
#include "platform/run_loop.h"
#include "platform/speller.h"

namespace platform::spell {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr const char* DICTIONARIES = "/usr/share/hunspell";

// Set once the program has started loading every dictionary on threads of their own: from
// then on a question never waits for a load, and a dictionary still loading answers as a
// language without one does. Until then (tests) the first question loads what it needs.
std::atomic<bool> loading_in_background{false};

// hunspell's Hebrew dictionary writes geresh and gershayim as ASCII quotes.
std::string hebrew_quotes_as_ascii(std::string word) {
  word = text::replace_all(word, "\u05F3", "'");
  return text::replace_all(word, "\u05F4", "\"");
}

// One language: hunspell, which checks a word, and the spelling engine, which corrects,
// guesses and completes. Hunspell objects are not safe for concurrent calls, so each is used
// under its own lock; the engine is immutable once built.
class Dictionary {
 public:
  Dictionary(std::string name, std::string short_name, Script script)
      : name_(std::move(name)), short_name_(std::move(short_name)), script_(script) {}

  // Both stages, in order; a later caller waits for the first.
  void load() {
    load_checker();
    load_speller();
  }

  // The stage a question needs, or null when the language has none or it is still loading.
  // Without the background load, a check builds only hunspell: the engine's index takes
  // seconds, and only corrections, guesses and completions need it.
  Hunspell* checker() {
    if (!loading_in_background) load_checker();
    return checker_ready_ ? hunspell_.get() : nullptr;
  }
  const Speller* speller() {
    if (!loading_in_background) load();
    return speller_ready_ ? speller_.get() : nullptr;
  }

  bool spelled_right(const std::string& word) { return !checker() || accepts(word); }

  const std::string& name() const { return name_; }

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
      if (script_ != Script::latin) return;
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
      fs::path base = fs::path(DICTIONARIES) / name_;
      fs::path aff = base.string() + ".aff", dic = base.string() + ".dic";
      std::error_code ec;
      if (fs::exists(aff, ec) && fs::exists(dic, ec))
        hunspell_ = std::make_unique<Hunspell>(aff.c_str(), dic.c_str());
      checker_ready_ = true;
    });
  }
  void load_speller() {
    std::call_once(speller_once_, [this] {
      if (hunspell_) speller_ = std::make_unique<Speller>(sources());
      speller_ready_ = true;
    });
  }

  Speller::Sources sources() {
    const fs::path resources = base::resources_dir();
    Speller::Sources s;
    s.script = script_;
    if (script_ == Script::latin)
      s.word_lists = {resources / "words_en_forms.txt", resources / "words.txt"};
    else
      s.word_lists = {resources / "words_he.txt"};
    // English has a list of its own here, spoken and written counts together: the typing
    // core's list, spoken counts alone, misses common written words ("portion", "aerial").
    s.frequencies = resources / (script_ == Script::latin ? "words_en_spelling_freq.txt"
                                                          : "words_" + short_name_ + "_freq.txt");
    if (script_ == Script::latin) {
      s.common = resources / "words.txt";
      s.irregular = resources / "words_en_irregular.txt";
    }
    s.affixes = fs::path(DICTIONARIES) / (name_ + ".aff");
    s.accepts = [this](const std::string& word) { return accepts(word); };
    return s;
  }

  // Once hunspell has loaded.
  bool accepts(const std::string& word) {
    std::lock_guard lock(mu_);
    return hunspell_->spell(script_ == Script::hebrew ? hebrew_quotes_as_ascii(word) : word);
  }

  std::string name_, short_name_;
  Script script_;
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

Dictionary* dictionary(const std::string& language) {
  static auto* english = new Dictionary("en_US", "en", Script::latin);
  static auto* hebrew = new Dictionary("he_IL", "he", Script::hebrew);
  if (language.rfind("en", 0) == 0) return english;
  if (language.rfind("he", 0) == 0) return hebrew;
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

void load_in_background() {
  if (loading_in_background.exchange(true)) return;
  for (const char* language : {"en", "he"})
    std::thread([dict = dictionary(language)] {
      dict->load();
      // The log tells when corrections begin, which start-up is measured to.
      base::log::line("Spell checker " + dict->name() + ": " +
                      (dict->speller() ? "corrects from now" : "no dictionary"));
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
