// The spell checker's accuracy on Wikipedia's list of common English misspellings (npm
// `misspellings`, its lower-case dictionary, the entries with one answer, that answer a word
// the American dictionary accepts and the misspelling one it does not): each misspelling
// is typed through the stand-in, and the program prints how often its correction is right,
// how often it is wrong (a correct word turned into another), how often the right word is
// among its first three guesses, and, on the same words, how often hunspell's own first
// suggestion is right. Not a test: the figures are for tuning and for the record.
//
// Usage: spelling_eval [--quick | --decide | --tune] [lc-dictionary.json]   (default:
// third_party/misspellings of the tree). --quick leaves out hunspell's suggestions, the slow
// part; SPELLING_EVAL_VERBOSE set lists every word not corrected right. --decide shows, for the
// weights in force, the margin and as-typed score that do best on the whole list and on each
// half of it (every other word), to judge a change on words it was not tuned on. --tune
// searches the English tuning's weights, one at a time, on every other word, shows the figures
// on the words left out beside those of the tuning in force, and prints the weights found,
// with the margin and as-typed score that do best on the whole list. The rankings of --decide
// and --tune run on SPELLING_EVAL_THREADS threads, 2 unless set: the machine is shared.
#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "build_paths.h"
#include "base/json.h"
#include "base/text.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/speller.h"

namespace spell = platform::spell;

namespace {

struct Pair {
  std::string typo, meant;  // meant: letter case folded
};

bool same_word(const std::string& word, const std::string& meant) {
  return base::text::casefold(word) == meant;
}

// Where the engine ranks one misspelling's answer, for the tuning's search.
struct Ranking {
  // found: some form was; far: the first is three edits away, and needs the wider margin.
  bool found = false, first_right = false, far = false, in_three = false;
  double best = 0, rivals = HUGE_VAL;  // the first form's score, and the others' together
};

std::vector<Ranking> rank_all(const spell::Speller& speller, const std::vector<Pair>& pairs) {
  std::vector<Ranking> out(pairs.size());
  auto work = [&](std::size_t from, std::size_t step) {
    for (std::size_t i = from; i < pairs.size(); i += step) {
      const auto found = speller.ranked(pairs[i].typo);
      Ranking& r = out[i];
      if (found.empty()) continue;
      r.found = true;
      r.far = found[0].far;
      r.first_right = same_word(found[0].word, pairs[i].meant);
      r.best = found[0].score;
      r.rivals = speller.rivals(found);
      for (std::size_t k = 0; k < found.size() && k < 3; ++k)
        r.in_three = r.in_three || same_word(found[k].word, pairs[i].meant);
    }
  };
  const char* threads = std::getenv("SPELLING_EVAL_THREADS");
  const std::size_t n = std::max<std::size_t>(threads ? std::strtoul(threads, nullptr, 10) : 2, 1);
  std::vector<std::thread> others;
  for (std::size_t k = 1; k < n; ++k) others.emplace_back(work, k, n);
  work(0, n);
  for (auto& t : others) t.join();
  return out;
}

struct Figures {
  int right = 0, wrong = 0, first = 0, in_three = 0, of = 0;
  double margin = 0, as_typed = 0, growth = 0;
  // What the search favours: right corrections first, then a right first guess.
  double merit() const { return right + 0.25 * first + 0.25 * in_three; }
};

// The figures of a decision: a correction is made when the first form leads the others, and
// the as-typed score, by the margin plus `growth` times its own score (plus far_margin for a
// form three edits away).
Figures decide(const std::vector<Ranking>& ranked, double margin, double as_typed, double growth,
               double far_margin) {
  Figures f;
  f.margin = margin, f.as_typed = as_typed, f.growth = growth, f.of = int(ranked.size());
  for (const Ranking& r : ranked) {
    f.first += r.first_right;
    f.in_three += r.in_three;
    const double needed = margin + growth * r.best + (r.far ? far_margin : 0);
    if (!r.found || spell::Speller::lead(r.best, r.rivals, as_typed) < needed) continue;
    (r.first_right ? f.right : f.wrong)++;
  }
  return f;
}

// The decision that corrects the most while keeping wrong ones under 1 %, of the margin
// growths given.
Figures best_decision(const std::vector<Ranking>& ranked, const std::vector<double>& growths,
                      double far_margin) {
  Figures best;
  for (double growth : growths)
    for (double margin = 0.5; margin <= 8; margin += 0.1)
      for (double as_typed = 10; as_typed <= 45; as_typed += 0.5) {
        const Figures f = decide(ranked, margin, as_typed, growth, far_margin);
        if (f.wrong * 100 < f.of && f.right > best.right) best = f;
      }
  return best;
}

std::vector<double> every_growth() {
  std::vector<double> out;
  for (int step = -10; step <= 25; ++step) out.push_back(step * 0.01);
  return out;
}

std::vector<Pair> every_other(const std::vector<Pair>& pairs, std::size_t from) {
  std::vector<Pair> out;
  for (std::size_t i = from; i < pairs.size(); i += 2) out.push_back(pairs[i]);
  return out;
}

void show(const char* what, const Figures& f) {
  auto share = [&](int n) { return 100.0 * n / std::max(f.of, 1); };
  std::printf("%-22s right %5.1f %%  wrong %4.1f %%  first %5.1f %%  three %5.1f %%"
              "  (margin %.1f, as typed %.1f, growth %.2f)\n",
              what, share(f.right), share(f.wrong), share(f.first), share(f.in_three), f.margin,
              f.as_typed, f.growth);
}

// Coordinate search: each weight in turn scaled up and down while the held-in words gain.
void tune(const std::vector<Pair>& pairs) {
  const spell::Speller* english = spell::sim::speller("en");
  if (!english) return;
  const auto held_in = every_other(pairs, 0), held_out = every_other(pairs, 1);
  spell::Tuning t = english->tuning();
  struct Weight {
    const char* name;
    double* value;
  };
  auto& k = t.slips;
  const std::vector<Weight> weights = {
      {"edit_weight", &t.edit_weight},         {"rank_smoothing", &t.rank_smoothing},
      {"unranked", &t.unranked},               {"rare", &t.rare},
      {"possessive", &t.possessive},           {"rep_pair", &t.rep_pair},
      {"sound_bonus", &t.sound_bonus},         {"sound_bonus_near", &t.sound_bonus_near},
      {"name_form", &t.name_form},
      {"swapped", &k.swapped},                 {"doubling", &k.doubling},
      {"swapped_vowels", &k.swapped_vowels},   {"swapped_across", &k.swapped_across},
      {"moved", &k.moved},
      {"vowel_unstressed", &k.vowel_unstressed},   {"vowel_before_r", &k.vowel_before_r},
      {"vowel_for_vowel", &k.vowel_for_vowel}, {"stray_plural", &k.stray_plural},
      {"vowel_omission", &k.vowel_omission},     {"r_omission", &k.r_omission},   {"vowel_insertion", &k.vowel_insertion},
      {"sound_sub", &k.sound_sub},             {"apostrophe", &k.apostrophe},
      {"first_letter", &k.first_letter},       {"substitution", &k.substitution},
      {"insertion", &k.insertion},             {"omission", &k.omission},
      {"past_end", &k.past_end},               {"silent_e", &k.silent_e},
      {"far_margin", &t.far_margin}};
  auto judge = [&](const std::vector<Pair>& words) {
    return best_decision(rank_all(spell::Speller(*english, t), words), {t.margin_growth},
                         t.far_margin);
  };
  show("in force, held out",
       decide(rank_all(*english, held_out), t.margin, t.as_typed, t.margin_growth,
              t.far_margin));
  Figures best = judge(held_in);
  show("start, held in", best);
  for (int round = 0; round < 4; ++round) {
    bool gained = false;
    for (const Weight& w : weights)
      for (double factor : {1.25, 0.8, 1.1, 0.9}) {
        const double was = *w.value;
        // A weight at nought cannot be scaled: it is tried at a small value instead.
        *w.value = was != 0 ? was * factor : factor > 1 ? 0.2 * factor : 0.5 * factor;
        const Figures f = judge(held_in);
        if (f.merit() > best.merit()) {
          best = f, gained = true;
          std::printf("  %s %.3g -> %.3g\n", w.name, was, *w.value);
          std::fflush(stdout);
        } else {
          *w.value = was;
        }
      }
    show("round, held in", best);
    if (!gained) break;
  }
  // The margin's growth with the score is chosen with the weights settled, on the held-in
  // words too, and judged on the others.
  best = best_decision(rank_all(spell::Speller(*english, t), held_in), every_growth(),
                       t.far_margin);
  show("growth, held in", best);
  show("tuned, held out", decide(rank_all(spell::Speller(*english, t), held_out), best.margin,
                                  best.as_typed, best.growth, t.far_margin));
  // The margin and as-typed score are then chosen on the whole list, the figure that counts.
  const double growth = best.growth;
  best = best_decision(rank_all(spell::Speller(*english, t), pairs), {growth}, t.far_margin);
  show("tuned, whole list", best);
  std::printf("tuning:");
  for (const Weight& w : weights) std::printf(" %s=%.3g", w.name, *w.value);
  std::printf(" margin=%.3g as_typed=%.3g margin_growth=%.3g\n", best.margin, best.as_typed,
              growth);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool quick = !args.empty() && args[0] == "--quick";
  const bool deciding = !args.empty() && args[0] == "--decide";
  const bool tuning = !args.empty() && args[0] == "--tune";
  if (quick || deciding || tuning) args.erase(args.begin());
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

  std::vector<Pair> pairs;
  int unreachable = 0;
  for (const auto& [typo, answer_json] : list.items()) {
    const std::string answer = answer_json.get<std::string>();
    if (answer.find(',') != std::string::npos) continue;
    // A British spelling, two words, or a misspelling that is itself a word: no American
    // checker can make that correction.
    if (hunspell.spell(typo) || !hunspell.spell(answer)) {
      ++unreachable;
      continue;
    }
    // Letter case aside: "napoleon" for "Napoleon" is a right correction of "napolean".
    pairs.push_back({typo, base::text::casefold(answer)});
  }
  if (deciding) {
    spell::sim::wait_until_loaded();
    const spell::Speller* english = spell::sim::speller("en");
    const std::vector<double> growth = {english->tuning().margin_growth};
    const double far = english->tuning().far_margin;
    show("whole list", best_decision(rank_all(*english, pairs), growth, far));
    show("even words", best_decision(rank_all(*english, every_other(pairs, 0)), growth, far));
    show("odd words", best_decision(rank_all(*english, every_other(pairs, 1)), growth, far));
    return 0;
  }
  if (tuning) {
    spell::sim::wait_until_loaded();
    tune(pairs);
    return 0;
  }

  int right = 0, wrong = 0, in_three = 0, hunspell_right = 0;
  for (const Pair& pair : pairs) {
    // Plain names, not a structured binding: the lambda below captures one, which clang 14 refuses.
    const std::string& typo = pair.typo;
    const std::string& meant = pair.meant;
    const platform::NSRange range{0, long(base::text::u16_length(typo))};
    const auto fix = spell::correction(range, typo, "en");
    const auto guesses = spell::guesses(range, typo, "en");
    const auto suggested = quick ? std::vector<std::string>{} : hunspell.suggest(typo);
    auto is_meant = [&](const std::string& w) { return same_word(w, meant); };
    const bool fixed = fix && is_meant(*fix);
    if (fixed) ++right;
    else if (fix) ++wrong;
    const auto top = guesses.begin() + std::min<std::ptrdiff_t>(3, guesses.size());
    if (std::any_of(guesses.begin(), top, is_meant)) ++in_three;
    if (!suggested.empty() && is_meant(suggested[0])) ++hunspell_right;
    if (verbose && !fixed) {
      // The engine's scores beside its first forms, to see how far each led.
      std::string shown;
      const auto scored = spell::sim::speller("en")->ranked(typo);
      for (std::size_t i = 0; i < scored.size() && i < 4; ++i)
        shown += " " + scored[i].word + "=" + std::to_string(scored[i].score).substr(0, 5);
      std::printf("%s %s: %s (%s) |%s\n", fix ? "WRONG" : "left ", typo.c_str(),
                  fix ? fix->c_str() : "-", meant.c_str(), shown.c_str());
    }
  }
  const int n = int(pairs.size());
  auto share = [&](int k) { return 100.0 * k / std::max(n, 1); };
  std::printf("misspellings with one American answer: %d (%d others left out)\n", n,
              unreachable);
  std::printf("correction right:           %5.1f %%  (%d)\n", share(right), right);
  std::printf("correction wrong:           %5.1f %%  (%d)\n", share(wrong), wrong);
  std::printf("right among three guesses:  %5.1f %%  (%d)\n", share(in_three), in_three);
  if (!quick)
    std::printf("hunspell's first guess:     %5.1f %%  (%d)\n", share(hunspell_right), hunspell_right);
  return 0;
}
