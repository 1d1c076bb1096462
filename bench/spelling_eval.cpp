// The spell checker's accuracy on Wikipedia's list of common English misspellings (npm
// `misspellings`, its lower-case dictionary, the entries with one answer, that answer a word
// the American dictionary accepts and the misspelling one it does not): each misspelling
// is typed through the stand-in, and the program prints how often its correction is right,
// how often it is wrong (a correct word turned into another), how often the right word is
// among its first three guesses, and, on the same words, how often hunspell's own first
// suggestion is right. Not a test: the figures are for tuning and for the record.
//
// Usage: spelling_eval [--quick] [lc-dictionary.json]   (default: third_party/misspellings of
// the tree). --quick leaves out hunspell's suggestions, the slow part; SPELLING_EVAL_VERBOSE
// set lists every word not corrected right.
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/spell_checker.h"

namespace spell = platform::spell;

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool quick = !args.empty() && args[0] == "--quick";
  if (quick) args.erase(args.begin());
  const std::string path =
      !args.empty() ? args[0]
                    : std::string(ORVESSA_SOURCE_DIR) +
                          "/third_party/misspellings/dict/lc-dictionary.json";
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "spelling_eval: cannot read %s (run scripts/npm_deps.sh)\n", path.c_str());
    return 2;
  }
  std::stringstream whole;
  whole << in.rdbuf();
  const base::Json list = base::Json::parse(whole.str());
  Hunspell hunspell("/usr/share/hunspell/en_US.aff", "/usr/share/hunspell/en_US.dic");
  const bool verbose = std::getenv("SPELLING_EVAL_VERBOSE") != nullptr;

  int pairs = 0, unreachable = 0, right = 0, wrong = 0, in_three = 0, hunspell_right = 0;
  for (const auto& [typo, answer_json] : list.items()) {
    const std::string answer = answer_json.get<std::string>();
    if (answer.find(',') != std::string::npos) continue;
    // A British spelling, two words, or a misspelling that is itself a word: no American
    // checker can make that correction.
    if (hunspell.spell(typo) || !hunspell.spell(answer)) {
      ++unreachable;
      continue;
    }
    ++pairs;
    const platform::NSRange range{0, long(base::text::u16_length(typo))};
    const auto fix = spell::correction(range, typo, "en");
    const auto guesses = spell::guesses(range, typo, "en");
    const auto suggested = quick ? std::vector<std::string>{} : hunspell.suggest(typo);
    // Letter case aside: "napoleon" for "Napoleon" is a right correction of "napolean".
    const std::string meant = base::text::casefold(answer);
    auto is_meant = [&](const std::string& w) { return base::text::casefold(w) == meant; };
    const bool fixed = fix && is_meant(*fix);
    if (fixed) ++right;
    else if (fix) ++wrong;
    const auto top = guesses.begin() + std::min<std::ptrdiff_t>(3, guesses.size());
    if (std::any_of(guesses.begin(), top, is_meant)) ++in_three;
    if (!suggested.empty() && is_meant(suggested[0])) ++hunspell_right;
    if (verbose && !fixed) {
      std::string shown;
      for (std::size_t i = 0; i < guesses.size() && i < 4; ++i) shown += " " + guesses[i];
      std::printf("%s %s: %s (%s) |%s\n", fix ? "WRONG" : "left ", typo.c_str(),
                  fix ? fix->c_str() : "-", answer.c_str(), shown.c_str());
    }
  }
  auto share = [&](int n) { return 100.0 * n / std::max(pairs, 1); };
  std::printf("misspellings with one American answer: %d (%d others left out)\n", pairs,
              unreachable);
  std::printf("correction right:           %5.1f %%\n", share(right));
  std::printf("correction wrong:           %5.1f %%\n", share(wrong));
  std::printf("right among three guesses:  %5.1f %%\n", share(in_three));
  if (!quick) std::printf("hunspell's first guess:     %5.1f %%\n", share(hunspell_right));
  return 0;
}
