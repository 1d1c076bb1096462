#include "core/live_correction.h"

#include <algorithm>
#include <cstdlib>
#include <map>
#include <tuple>
#include <utility>
#include <exception>
#include <memory>
#include <mutex>
#include <vector>

#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/date_phrases.h"
#include "core/day_counts.h"
#include "core/focused_field.h"
#include "core/gathering.h"
#include "core/keys_role.h"
#include "core/layout.h"
#include "core/lexicon.h"
#include "core/overlays.h"
#include "core/own_words.h"
#include "core/settings.h"
#include "core/snippet_fields.h"
#include "core/spelling.h"
#include "core/spelling_role.h"
#include "core/suggestions.h"
#include "core/timer.h"
#include "core/windows.h"

namespace core {

namespace text = base::text;

namespace {

std::optional<Respelled> as_respelled(const Changed& c) { return Respelled{c.start, c.words}; }

bool same_change(const std::optional<Respelled>& a, const Changed& b) {
  return a && a->start == b.start && a->words == b.words;
}

bool english_app_in_front(Backend& b) {
  return is_english_app(b.field().front_app(), b.field().focused_label());
}

// Writes `wanted` over `current` in the focused field: keystrokes when the caret is at the
// end, else the one differing stretch in place.
void write_back(Backend& b, const FieldRef& field, const std::string& current,
                const std::string& wanted) {
  if (b.field().caret_at_end(field, current)) {
    replace_tail(current, wanted);
  } else {
    b.field().set_text(field, current, wanted);
  }
}

bool is_contraction_of_i(const std::string& word) {
  std::string w = text::replace_all(text::lower(word), "’", "'");
  return w == "i" || w == "i'm" || w == "i'll" || w == "i've" || w == "i'd";
}

bool all_small_english(const std::string& word) {
  return detail::_script(word) == "en" && text::lower(word) == word && text::upper(word) != word;
}

// The claim of one held Return: the first of its timer and its job to take it acts.
struct Claim {
  std::mutex lock;
  bool taken = false;
  bool take() {
    std::lock_guard guard(lock);
    if (taken) return false;
    taken = true;
    return true;
  }
};

// An English-only application gets the English layout (when layouts are converted) and no
// check.
bool app_left_alone(Backend& b) {
  if (english_app_in_front(b)) {
    if (setting_on("auto_convert")) b.keys().set_layout("en");
    return true;
  }
  // The key handler queues nothing in an application the program stays out of, but the front
  // application may have changed since the key.
  return is_off_app(b.field().front_app());
}

// One check of the focused field at a word's end: the text read, and the fix found for it.
struct ActiveCheck {
  ActiveCheck(TextControl& c, Backend& b, const std::optional<std::string>& typed, bool sent)
      : c(c), b(b), typed(typed), sent(sent) {}

  TextControl& c;
  Backend& b;
  const std::optional<std::string>& typed;
  bool sent;

  FieldRef field;
  std::string text;
  bool own = false;
  std::optional<std::string> correction, language;
  std::vector<std::string> kinds;
  bool spelling = false;
  std::string head, new_head;
  long caret_at = 0;
  std::string current, merged;

  bool read_field();
  bool worth_checking();
  bool layout_taken_back();
  bool spelling_taken_back();
  std::optional<long> check_caret() const;
  std::optional<std::string> spelling_fix(const std::string& engine_head);
  bool taken_back_before(const std::string& fix);
  bool rewrite_field();
  void write_merged();
  void keep_fix();
};

// The focused field's text, read again while the key that ended the word has not landed in
// it. False when there is none, or the field is one where a name is being picked.
bool ActiveCheck::read_field() {
  std::optional<std::string> first;
  std::tie(field, first) = b.field().focused_text();
  if (field && b.field().name_selection_field(field)) {
    drop_fixes(c);
    return false;
  }
  for (int i = 0; typed && first && !first->ends_with(*typed) && i < LANDING_READS; ++i) {
    base::clock().sleep(LANDING_PAUSE);
    std::tie(field, first) = b.field().focused_text();
  }
  if (!field || !first) return false;
  text = *first;
  return true;
}

// Not a password field, not a lone short word, nor the text the user kept after taking a fix
// back.
bool ActiveCheck::worth_checking() {
  // A password field is never read into a fix nor rewritten.
  own = b.field().own_field(field);
  if (b.field().private_field(field) && !own) return false;
  const std::string stripped = text::strip(text);
  if (text::split_ws(text).size() < 2 && text::length(detail::_core(stripped, "he")) < 3 &&
      !detail::_as_url(stripped))
    return false;
  const bool keep = c.typing.with([&](TypingState& t) {
    if (t.kept && text.starts_with(text::rstrip(*t.kept))) return true;
    t.kept.reset();
    return false;
  });
  return !keep;
}

// The whole text in the other layout. True when the user took this same fix back: the text is
// kept as typed.
bool ActiveCheck::layout_taken_back() {
  auto [fixed_text, fixed_language] = check_text(text);
  if (fixed_text && own && rewrites_own_word(text, *fixed_text)) fixed_text.reset();
  if (!fixed_text) return false;
  const Changed change = undone(text, *fixed_text);
  const bool again = c.typing.with([&](TypingState& t) {
    if (!same_change(t.respelled, change)) {
      t.respelled = as_respelled(change);
      return false;
    }
    t.respelled.reset();
    t.kept = text;
    return true;
  });
  if (again) return true;
  correction = fixed_text;
  language = fixed_language;
  kinds.push_back("layout");
  return false;
}

// The spelling and the capital of the words before the caret, outside search boxes. True when
// the user took this same fix back: the words are learnt and kept as typed.
bool ActiveCheck::spelling_taken_back() {
  const bool search_box = (typed == "\n" && b.field().search_field(field)) || slack_search(field);
  if (search_box) return false;
  const std::optional<long> caret = check_caret();
  head = caret ? text::slice(text, 0, *caret) : std::string();
  caret_at = caret.value_or(0);
  std::string trimmed = text;
  while (trimmed.ends_with('\n')) trimmed.pop_back();
  const bool landed = !typed || head.ends_with(*typed) ||
                      (typed == "\n" && caret && *caret >= static_cast<long>(text::length(trimmed)));
  // A Return that sends the message puts no line feed in the field: the engines still
  // see the sentence as ended, but the line feed is never written.
  const bool added_break = landed && typed == "\n" && !head.ends_with('\n');
  std::optional<std::string> fix;
  if (landed) fix = spelling_fix(added_break ? head + "\n" : head);
  if (fix && added_break && fix->ends_with('\n')) fix->pop_back();
  if (fix && taken_back_before(*fix)) return true;
  std::optional<std::string> capital;
  if (landed) capital = capitalize_start(fix ? *fix : head);
  if (capital && !fix) c.typing.with([](TypingState& t) { t.respelled.reset(); });
  if (fix) kinds.push_back("spelling");
  if (capital) kinds.push_back("capital");
  if (capital || fix) {
    new_head = capital ? *capital : *fix;
    correction = new_head + text::slice(text, caret_at);
    spelling = true;
  }
  return false;
}

// Where the words to check end: the caret, past the line breaks after it when the key that
// ended the word is not before it.
std::optional<long> ActiveCheck::check_caret() const {
  std::optional<long> caret;
  if (b.field().caret_at_end(field, text)) {
    caret = static_cast<long>(text::length(text));
  } else {
    caret = b.field().caret(field);
  }
  if (typed && caret && !text::slice(text, 0, *caret).ends_with(*typed) &&
      text.find('\n') != std::string::npos)
    caret = static_cast<long>(detail::_skip_breaks(text, static_cast<std::size_t>(*caret)));
  return caret;
}

// The engines' fix of the words before the caret; with none after a space, the fixes to pick
// from are offered.
std::optional<std::string> ActiveCheck::spelling_fix(const std::string& engine_head) {
  FieldRef at = field;
  TextControl* control = &c;
  std::optional<std::string> fix =
      fix_spelling(engine_head, sent, text, [control, at] { return conversation(*control, at); });
  // What the user says to the program in its own windows is meant as typed.
  if (fix && own && rewrites_own_word(engine_head, *fix)) fix.reset();
  if (!fix && typed == " " && b.offers(Op::show_fixes)) offer_fixes(c, field, head, text);
  return fix;
}

bool ActiveCheck::taken_back_before(const std::string& fix) {
  const Changed change = undone(head, fix);
  const bool again = c.typing.with([&](TypingState& t) { return same_change(t.respelled, change); });
  if (again) {
    learn_undone(c);
    c.typing.with([&](TypingState& t) { t.kept = head; });
    return true;
  }
  c.typing.with([&](TypingState& t) { t.respelled = as_respelled(change); });
  return false;
}

// The fix written into the field while the user's keys are held back, merged with what was
// typed meanwhile. False when the field is no longer the one read or changed in a way the fix
// cannot follow.
bool ActiveCheck::rewrite_field() {
  std::unique_ptr<HoldScope> hold = b.field().own_field(field) ? nullptr : b.keys().holding();
  base::clock().sleep(HOLD_SETTLE);
  auto [now_field, now] = b.field().focused_text();
  // Focus went elsewhere meanwhile: the fix belongs to a field the user left.
  if (!now_field || !(now_field == field)) return false;
  current = now && !now->empty() ? *now : text;
  auto joined = merge_tail(text, *correction, current, language);
  if (!joined) return false;  // the field changed in a way the fix cannot follow
  merged = *joined;
  write_merged();
  return true;
}

void ActiveCheck::write_merged() {
  const bool after_caret = spelling && caret_at < static_cast<long>(text::length(text));
  if (b.field().caret_at_end(field, current) && !after_caret) {
    replace_tail(current, merged);
  } else if (spelling && current == text && b.field().caret(field) == caret_at) {
    // Erasing back from the caret is safe only while the caret is where the head ends.
    const RetypePlan plan = retype_plan(head, new_head);
    b.keys().retype(plan.erase, plan.type);
  } else {
    b.field().set_text(field, current, merged);
  }
}

// The layout follows the fix's language; the fix is kept for Command-Z and counted.
void ActiveCheck::keep_fix() {
  if (language) b.keys().set_layout(*language);
  c.typing.with([&](TypingState& t) { t.fixed = Fix{current, merged, language}; });
  for (const std::string& kind : kinds) tally(kind);
}

}  // namespace

std::pair<std::optional<std::string>, std::optional<std::string>> check_text(const std::string& t) {
  if (auto fix = fix_text(t)) return {fix->text, fix->language};
  return {std::nullopt, std::nullopt};
}

bool check_active_text(TextControl& c, double delay, const std::optional<std::string>& typed,
                       bool sent) {
  if (delay > 0) base::clock().sleep(delay);
  Backend& b = backend();
  if (app_left_alone(b)) return false;
  ActiveCheck check(c, b, typed, sent);
  if (!check.read_field() || !check.worth_checking()) return false;
  if (setting_on("auto_convert") && check.layout_taken_back()) return false;
  if (!check.correction && setting_on("auto_spell") && setting_text("spell_mode") == "word" &&
      check.spelling_taken_back())
    return false;
  if (!check.correction || !check.rewrite_field()) return false;
  check.keep_fix();
  return true;
}

void learn_undone(TextControl& c) {
  std::optional<Respelled> respelled =
      c.typing.with([](TypingState& t) { return std::exchange(t.respelled, std::nullopt); });
  if (!respelled) return;
  const bool several = respelled->words.size() > 1;
  for (const std::string& word : respelled->words) {
    if (is_contraction_of_i(word)) continue;
    if (several && all_small_english(word)) continue;
    if (detail::_slip(word)) continue;
    learn(word);
  }
}

void undo_fix(TextControl& c) {
  if (c.paused) return;
  std::optional<Fix> fix = c.typing.with([](TypingState& t) {
    auto f = std::exchange(t.fixed, std::nullopt);
    if (f) t.kept = f->before;
    return f;
  });
  if (!fix) return;
  tally("undone");
  Changed change = undone(fix->before, fix->after);
  if (auto capital = capitalize_start(fix->before); capital && *capital != fix->before) {
    Changed without_capital = undone(*capital, fix->after);
    if (without_capital.words.size() < change.words.size()) change = without_capital;
  }
  if (fix->layout) {
    c.typing.with([](TypingState& t) { t.respelled.reset(); });
  } else {
    c.typing.with([&](TypingState& t) { t.respelled = as_respelled(change); });
    learn_undone(c);
  }
  Backend& b = backend();
  if (b.keys().take_undo()) {
    auto self = c.shared_from_this();
    const std::string after = fix->after, before = fix->before;
    c.task_queue->put([self, after, before] { restore(*self, after, before); });
  }
  if (fix->layout) b.keys().set_layout(*fix->layout == "he" ? "en" : "he");
}

void restore(TextControl&, const std::string& fixed, const std::string& text_before) {
  Backend& b = backend();
  auto [field, now] = b.field().focused_text();
  if (!field || !now || *now != fixed) return;
  write_back(b, field, *now, text_before);
}

bool hold_send(TextControl& c, const std::optional<std::string>& held) {
  Backend& b = backend();
  auto [field, unused] = b.field().focused_text();
  if (field && b.field().name_selection_field(field)) return false;
  const bool submit = setting_text("spell_mode") == "submit" && b.offers(Op::pick_spelling);
  const bool spelling = setting_on("auto_spell") && (!held || submit);
  const bool shifted = c.typing.with([](TypingState& t) { return !t.shifts.empty(); });
  if (shifted || c.paused || (!spelling && !setting_on("remember_messages"))) return false;
  if (!b.keys().hold_enter()) return false;

  auto self = c.shared_from_this();
  std::function<void()> work;
  if (spelling && submit) {
    work = [self, held] { spell_then_send(*self, held); };
  } else if (spelling) {
    work = [self] { fix_then_enter(*self); };
  } else {
    work = [self, held] { keep_then_send(*self, held); };
  }
  auto claim = std::make_shared<Claim>();
  // The timer runs on a thread of its own, so it fires even while the worker is busy.
  auto timer = Timer::start(SEND_WAIT, [claim, held] {
    if (claim->take()) backend().keys().press_enter(held);
  });
  c.task_queue->put([claim, timer, work] {
    if (!claim->take()) return;
    timer->cancel();
    work();
  });
  return true;
}

void fix_then_enter(TextControl& c) {
  try {
    const auto last = c.typing.with([](TypingState& t) { return t.last_char; });
    if (check_active_text(c, 0, last, true)) {
      const auto fixed = c.typing.with([](TypingState& t) { return t.fixed; });
      if (fixed) detail::_settled(fixed->after);
    }
    remember_sent(c);
  } catch (const std::exception& e) {
    base::log::failed("Fixing the message before sending", e);
  }
  backend().keys().press_enter();
}

void spell_then_send(TextControl& c, const std::optional<std::string>& held) {
  Backend& b = backend();
  base::clock().sleep(SNIPPET_DELAY);
  auto [field, value] = b.field().focused_text();
  if (!value || value->empty() || english_app_in_front(b) || !field ||
      b.field().name_selection_field(field) || slack_search(field)) {
    b.keys().press_enter(held);
    return;
  }
  const std::string text = *value;
  c.typing.with([](TypingState& t) { t.picking = true; });
  bool dismissed = false;
  try {
    std::vector<std::pair<Misspelling, std::string>> chosen;
    std::vector<std::pair<std::string, std::string>> asked;
    const bool own = b.field().own_field(field);
    for (const Misspelling& m : misspellings(text)) {
      if (own && own_word(m.word)) continue;
      auto earlier = std::find_if(asked.begin(), asked.end(),
                                  [&](const auto& a) { return a.first == m.word; });
      std::string choice;
      if (earlier != asked.end()) {
        choice = earlier->second;
      } else {
        FieldRef f = field;
        const Misspelling item = m;
        auto answer = c.wait_for([f, item] {
          return backend().spelling().pick_spelling(f, item.word, item.fixes, item.start);
        });
        if (!answer || !*answer) {
          dismissed = true;
          break;
        }
        choice = **answer;
        if (choice == m.word) learn(m.word);
        asked.push_back({m.word, choice});
      }
      chosen.push_back({m, choice});
    }
    if (!dismissed) {
      std::string result = text;
      for (auto it = chosen.rbegin(); it != chosen.rend(); ++it)
        result = text::slice(result, 0, it->first.start) + it->second +
                 text::slice(result, it->first.start + static_cast<long>(text::length(it->first.word)));
      if (result != text) {
        auto [now_field, now] = b.field().focused_text();
        if (now_field == field && now == text) {
          write_back(b, field, text, result);
          detail::_settled(result);
        }
      }
      remember_sent(c);
    }
  } catch (...) {
    // The Return still goes out when the check fails; the worker logs the error.
    c.typing.with([](TypingState& t) { t.picking = false; });
    b.keys().press_enter(held);
    throw;
  }
  c.typing.with([](TypingState& t) { t.picking = false; });
  if (!dismissed) b.keys().press_enter(held);
}

void keep_then_send(TextControl& c, const std::optional<std::string>& held) {
  try {
    remember_sent(c);
  } catch (const std::exception& e) {
    base::log::failed("Remembering a sent message", e);
  }
  backend().keys().press_enter(held);
}

void remember_sent(TextControl& c) {
  try {
    Backend& b = backend();
    if (!setting_on("remember_messages") || !b.offers(Op::message_context)) return;
    auto [field, value] = b.field().focused_text();
    if (!field || !value || value->empty() || b.field().private_field(field) ||
        english_app_in_front(b))
      return;
    MessageContext where = b.field().message_context(field);
    // A chat the back end reads from the screen keeps its messages by itself.
    if (where.context.is_object() && where.context.contains(CHAT_NAME)) return;
    const double time = base::clock().time();
    const std::string message = text::strip(*value);
    auto self = c.shared_from_this();
    Timer::start(SENT_WAIT, [self, field = field, where, message, time] {
      try {
        Backend& b = backend();
        auto now = b.field().field_value(field);
        if (!now || now->find(message) != std::string::npos) return;
        MessageRow row{where.app, where.channel, "", "sent", message, time, where.context};
        self->services().add({row});
        b.gathering().watch_replies(where.context, where.channel, message);
      } catch (const std::exception& e) {
        base::log::failed("Remembering a sent message", e);
      }
    });
  } catch (const std::exception& e) {
    base::log::failed("Remembering a sent message", e);
  }
}

void enforce_layout(TextControl&, const std::string& typed) {
  const std::u32string chars = text::to_u32(typed);
  if (chars.size() != 1) return;
  const char32_t ch = chars[0];
  if (!(detail::_is_hebrew(ch) || ch == GERESH || ch == GERSHAYIM)) return;
  const std::optional<char32_t> key = HE_TO_EN.get(ch);
  if (!key) return;
  Backend& b = backend();
  if (!english_app_in_front(b)) return;
  base::clock().sleep(RETYPE_DELAY);
  b.keys().retype(1, text::from_cp(*key));
  b.keys().set_layout("en");
  tally("english_app");
}

void flip_active_text(TextControl&) {
  Backend& b = backend();
  auto [field, value] = b.field().focused_text();
  if (!field || !value || text::strip(*value).empty()) return;
  const LayoutFix flipped = flip_text(*value);
  if (flipped.text != *value) {
    write_back(b, field, *value, flipped.text);
    tally("flip");
  }
  b.keys().set_layout(flipped.language);
}

bool expand(TextControl& c) {
  const std::string word = c.typing.with([](TypingState& t) { return std::exchange(t.word, std::string()); });
  if (word.empty() || c.paused) return false;
  TextMap triggers;
  for (const auto& [trigger, snippet] : date_snippets()) triggers[trigger] = snippet;
  for (const auto& [trigger, snippet] : backend().windows().snippet_triggers()) triggers[trigger] = snippet;
  for (const std::string& reading :
       {word, detail::_translate(word, HE_TO_EN), detail::_translate(word, EN_TO_HE)}) {
    auto it = triggers.find(reading);
    if (it == triggers.end()) continue;
    auto self = c.shared_from_this();
    const int count = static_cast<int>(text::length(word)) + 1;
    const std::string snippet = it->second;
    c.task_queue->put([self, count, snippet] { type_snippet(*self, count, snippet); });
    return true;
  }
  return false;
}

void type_snippet(TextControl&, int count, const std::string& snippet, double delay) {
  if (delay > 0) base::clock().sleep(delay);
  Backend& b = backend();
  const std::string clipboard = b.windows().clipboard_text();
  AskFields ask = [&b](const std::vector<std::string>& names)
      -> std::optional<std::map<std::string, std::string>> {
    auto answer = b.windows().ask_fields(names);
    if (!answer) return std::nullopt;
    return std::map<std::string, std::string>(answer->begin(), answer->end());
  };
  auto filled = fill_snippet(snippet, clipboard, ask);
  if (!filled) return;  // the dialog was cancelled: the trigger stays as typed
  b.keys().retype(count, filled->after_cursor ? filled->text : filled->text + " ");
  if (filled->after_cursor && *filled->after_cursor > 0)
    b.keys().caret_left(static_cast<int>(*filled->after_cursor));
  tally("snippet");
}

void offer_fixes(TextControl& c, const FieldRef& field, const std::string& head,
                 const std::string& context) {
  auto options = spelling_options(head, context);
  if (!options) return;
  const auto& [word, fixes] = *options;
  if (own_word(word) && backend().field().own_field(field)) return;
  const long start = static_cast<long>(text::length(text::rstrip(head))) -
                     static_cast<long>(text::length(word));
  const std::string w = word;
  c.typing.with([&](TypingState& t) { t.fixing = std::make_pair(w, start); });
  auto self = c.shared_from_this();
  backend().overlays().show_fixes(field, word, fixes, start,
                                  [self, field, w, start](const std::string& chosen) {
                                    take_fix(*self, field, w, start, chosen);
                                  });
}

void drop_fixes(TextControl& c) {
  const bool open = c.typing.with([](TypingState& t) {
    const bool was = t.fixing.has_value();
    t.fixing.reset();
    return was;
  });
  if (open) backend().overlays().hide_fixes();
}

void take_fix(TextControl& c, const FieldRef& field, const std::string& word, long start,
              const std::string& chosen) {
  c.typing.with([](TypingState& t) { t.fixing.reset(); });
  if (chosen == word) {
    learn(word);
    return;
  }
  Backend& b = backend();
  auto value = b.field().field_value(field);
  if (!value) return;
  const std::u32string s = text::to_u32(*value);
  const std::string lowered = text::lower(word);
  const long length = static_cast<long>(text::length(word));
  std::optional<long> best;
  for (long i = 0; i + length <= static_cast<long>(s.size()); ++i) {
    if (i > 0 && text::is_alnum(s[i - 1])) continue;
    if (i + length < static_cast<long>(s.size()) && text::is_alnum(s[i + length])) continue;
    if (text::lower(text::from_u32(s.substr(i, length))) != lowered) continue;
    if (!best || std::labs(i - start) < std::labs(*best - start)) best = i;
  }
  if (!best) return;  // erased or changed since the menu opened
  std::string fix = chosen;
  const std::string first = text::from_cp(s[*best]);
  if (text::upper(first) == first && text::lower(first) != first)
    fix = text::upper(text::slice(fix, 0, 1)) + text::slice(fix, 1);
  const std::string fixed = text::slice(*value, 0, *best) + fix + text::slice(*value, *best + length);
  const std::optional<long> caret =
      b.field().caret_at_end(field, *value) ? std::optional<long>(static_cast<long>(s.size()))
                                            : b.field().caret(field);
  if (!caret || *caret < *best + length) {
    b.field().set_text(field, *value, fixed);
    return;
  }
  const long shift = static_cast<long>(text::length(fix)) - length;
  const RetypePlan plan =
      retype_plan(text::slice(*value, 0, *caret), text::slice(fixed, 0, *caret + shift));
  b.keys().retype(plan.erase, plan.type);
}

void keep_typing(TextControl&) {
  Backend& b = backend();
  if (!b.offers(Op::remember_typing)) return;
  auto [field, value] = b.field().focused_text();
  if (!field || !value) return;
  const std::string stripped = text::strip(*value);
  if (static_cast<int>(text::length(stripped)) < TYPED_MIN || english_app_in_front(b)) return;
  b.windows().remember_typing(field, b.field().front_app(), *value);
}

void install_live_correction(Features& f) {
  f.check_active_text = [](TextControl& c, const std::optional<std::string>& typed) {
    check_active_text(c, CHECK_DELAY, typed);
  };
  f.enforce_layout = [](TextControl& c, const std::string& typed) { enforce_layout(c, typed); };
  f.flip_active_text = [](TextControl& c) { flip_active_text(c); };
}

}  // namespace core
