#include "core/suggestions.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>

#include "base/clock.h"
#include "base/digest.h"
#include "base/direction_marks.h"
#include "base/json.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/application.h"
#include "core/assist_prompts.h"
#include "core/backend.h"
#include "core/calculator.h"
#include "core/controller.h"
#include "core/daemon.h"
#include "core/day_counts.h"
#include "core/debug_log.h"
#include "core/focused_field.h"
#include "core/gathering.h"
#include "core/keys.h"
#include "core/keys_role.h"
#include "core/layout.h"
#include "core/lexicon.h"
#include "core/live_correction.h"
#include "core/overlays.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "core/usage.h"
#include "core/windows.h"

namespace core {

namespace text = base::text;
using base::Json;

namespace {

constexpr std::size_t CONTEXT_KEPT = 3000;
constexpr std::size_t CONVERSATION_SENT = 1500;
constexpr std::size_t TYPED_SENT = 500;
constexpr int CHAT_LINES_USED = 30;
constexpr std::size_t LAST_MESSAGE = 300;
constexpr int SCREEN_CHAT_READ = 4000;
constexpr std::size_t MOST_WORDS_ADDED = 12;

std::string collapsed(const std::string& s) { return text::join(text::split_ws(s), " "); }

// The front application's name without the direction marks some applications put in it.
std::string front_app_name(Backend& b) {
  return text::without_marks(b.field().front_app());
}

bool is_modifier(const Key& key) {
  return is_command_key(key) || is_shift_or_option(key) || key.is_named("caps_lock");
}

void keep_typed(TextControl& c, std::size_t erased, const std::string& added, bool clear_word) {
  c.typing.with([&](TypingState& t) {
    std::size_t len = text::length(t.typed);
    t.typed = erased >= len ? std::string() : text::slice(t.typed, 0, static_cast<long>(len - erased));
    append_typed(t.typed, added);
    if (clear_word) t.word.clear();
  });
}

// The caret's code-point index in the field's text, or none when the back end cannot say.
std::optional<long> caret_index(Backend& b, const FieldRef& field, const std::string& value,
                                const std::optional<std::string>& last_char) {
  const long len = static_cast<long>(text::length(value));
  if (b.field().caret_at_end(field, value)) return len;
  std::optional<long> at = b.field().caret(field);
  if (!at) return std::nullopt;
  const bool typed_there =
      last_char && *at > 0 && *at <= len && text::slice(value, *at - 1, *at) == *last_char;
  if (!typed_there && value.find('\n') != std::string::npos)
    at = static_cast<long>(detail::_skip_breaks(value, static_cast<std::size_t>(*at)));
  return std::clamp(*at, 0L, len);
}

bool caret_at_line_end(const std::string& value, long at) {
  const long len = static_cast<long>(text::length(value));
  return at == len || text::slice(value, at, at + 1) == "\n";
}

// A chat's lines, one a line, each led by who wrote it ("Me" being the user).
std::string chat_text(const std::vector<ChatLine>& lines) {
  std::vector<std::string> written;
  for (const ChatLine& line : lines) {
    std::string who = line.direction == "sent" ? "Me" : (line.sender.empty() ? "Them" : line.sender);
    written.push_back(who + ": " + line.text);
  }
  return text::join(written, "\n");
}

// The memory's lines of the field's channel as a conversation.
std::string memory_conversation(const Services& svc, Backend& b, const FieldRef& field) {
  if (!b.offers(Op::message_context)) return {};
  MessageContext ctx = b.field().message_context(field);
  if (ctx.channel.empty()) return {};
  return chat_text(svc.chat_lines(ctx.app, ctx.channel, CHAT_LINES_USED));
}

bool is_chat_app(const Services& svc, const std::string& app) {
  return std::find(svc.chat_apps.begin(), svc.chat_apps.end(), app) != svc.chat_apps.end();
}

bool is_nothing(const std::string& s) {
  return text::upper(text::strip_chars(s, ".")) == "NOTHING";
}

}  // namespace

void install_suggestions(Features& features) { features.wait_to_suggest = wait_to_suggest; }

bool model_usable(const Json& settings, const std::string& api_key) {
  return setting_text(settings, "vendor") == "apple" ||
         (!setting_text(settings, "url").empty() && !api_key.empty());
}

// ---- The pause

void wait_to_suggest(TextControl& c, const std::optional<Key>& key) {
  if (key && is_modifier(*key)) return;
  const long generation = ++c.suggesting;
  hide_reply_busy(c);
  const bool space = key && key->is_named("space");
  const bool typed_something =
      key && (key->character || space || key->is_named("backspace"));
  auto s = settings();
  auto [words, cmd, ctrl] = c.typing.with([&](TypingState& t) {
    t.suggest_due.reset();
    if (!typed_something) t.completed.clear();
    // The words typed matter only to a space (they may shorten its pause): no other key
    // splits the typed text.
    const std::size_t typed_words = space ? text::split_ws(t.typed).size() : 0;
    return std::tuple(typed_words, t.cmd_pressed, t.control_pressed);
  });
  Backend& b = backend();
  b.overlays().hide_suggestion();
  if (!typed_something) ++c.completing;
  const bool wanted = setting_on(*s, "autocomplete") || setting_on(*s, "inline_math") ||
                      setting_on(*s, "auto_spell") || setting_on(*s, "ai_complete");
  if (typed_something && wanted && !c.paused && !cmd && !ctrl && b.offers(Op::show_suggestion)) {
    double pause = s->value("autocomplete_ms", 500) / 1000.0;
    if (setting_on(*s, "ai_complete") && space && words >= 2)
      pause = std::min(pause, SPACE_PAUSE);
    const double due = base::clock().monotonic() + pause;
    c.typing.with([&](TypingState& t) { t.suggest_due = std::pair(due, generation); });
    if (!c.suggest_thread.exchange(true)) {
      auto self = c.shared_from_this();
      c.threads->start("kelbrin_suggest", [self] { suggest_loop(self); });
    }
  }
  c.suggest_wake->set();
}

void suggest_loop(const std::shared_ptr<TextControl>& c) {
  auto pending = [&] {
    return c->typing.with([](TypingState& t) { return t.suggest_due; });
  };
  while (!c->stopping()) {
    c->suggest_wake->wait([] { return false; }, 3600);
    if (c->stopping()) return;
    c->suggest_wake->clear();
    auto due = pending();
    while (due && !c->stopping()) {
      const double deadline = due->first;
      const bool reached = c->suggest_wake->wait(
          [&] { return base::clock().monotonic() >= deadline; },
          std::max(0.001, deadline - base::clock().monotonic()));
      if (!reached) {
        if (c->stopping()) return;
        c->suggest_wake->clear();
        due = pending();
        continue;
      }
      const bool still = c->typing.with([&](TypingState& t) {
        if (t.suggest_due != due) return false;
        t.suggest_due.reset();
        return true;
      });
      if (still) {
        try {
          suggest(*c, due->second);
        } catch (const std::exception& e) {
          base::log::failed("Suggestion", e);
        }
      }
      break;
    }
  }
}

// ---- A suggestion

void suggest(TextControl& c, long generation) {
  if (c.suggesting != generation) return;
  Backend& b = backend();
  auto s = settings();
  auto state = c.typing.with([](TypingState& t) {
    return std::tuple(t.fixing, t.typed, t.last_char);
  });
  auto& [fixing, typed, last_char] = state;
  if (fixing && b.overlays().fixes_shown()) {
    auto [field, value] = b.field().focused_text();
    const auto& [word, start] = *fixing;
    if (!value || text::slice(*value, start, start + static_cast<long>(text::length(word))) != word)
      drop_fixes(c);
  }
  std::vector<std::string> typed_words = text::split_ws(typed);
  const std::string expected = typed_words.empty() ? std::string() : text::lower(typed_words.back());
  const std::string twin = text::lower(
      detail::_translate(expected, !expected.empty() && detail::_is_hebrew(text::at(expected, 0))
                                     ? HE_TO_EN
                                     : EN_TO_HE));

  FieldRef field;
  std::string value, before;
  std::optional<long> at;
  for (int read = 0;; ++read) {
    if (read == SUGGEST_READS) return;
    auto [f, v] = b.field().focused_text();
    if (!f || !v || text::length(text::join(text::split_ws(*v), "")) < 2) return;
    const std::string app = b.field().front_app();
    if (is_english_app(app, b.field().focused_label()) || is_off_app(app)) return;
    if (!b.field().focused_editable(f) || !blank(b.field().field_selection(f).value_or("")) ||
        slack_search(f) || b.field().name_selection_field(f))
      return;
    field = f;
    value = *v;
    at = caret_index(b, field, value, last_char);
    before = at ? text::slice(value, 0, *at) : value;
    const std::string end = text::lower(text::rstrip(before));
    auto ends_with = [&](const std::string& w) {
      return w.empty() || (end.size() >= w.size() && end.compare(end.size() - w.size(), w.size(), w) == 0);
    };
    if (ends_with(expected) || ends_with(twin) || c.suggesting != generation) break;
    base::clock().sleep(SUGGEST_READ_PAUSE);
  }
  if (!at || !caret_at_line_end(value, *at)) return;

  if (!before.empty() && before.back() == '=') {
    if (!setting_on(*s, "inline_math")) return;
    std::optional<CalcAnswer> answer = calculate(before);
    if (answer && c.suggesting == generation) show_answer(c, field, before, *answer);
    return;
  }

  if (setting_on(*s, "ai_complete")) {
    const std::string completed = c.typing.with([](TypingState& t) { return t.completed; });
    if (text::length(before) >= 2 && completed.rfind(before, 0) == 0 &&
        !blank(completed.substr(before.size()))) {
      auto self = c.shared_from_this();
      b.overlays().show_suggestion(field, {completed.substr(before.size())},
                                   [self](const std::string& rest) { take_sentence(*self, rest); });
      return;
    }
    static const base::Regex READY(R"(\w[,;:]? $)");
    if (READY.contains(before) && text::split_ws(before).size() >= 2) {
      auto self = c.shared_from_this();
      c.threads->start("kelbrin_complete", [self, field, before, generation] {
        complete_message(self, field, before, generation);
      });
      return;
    }
  }

  if (setting_on(*s, "autocomplete") && !before.empty() &&
      text::is_alnum(text::at(before, static_cast<long>(text::length(before)) - 1))) {
    static const base::Regex PARTIAL(R"([\p{L}\p{N}]+$)");
    auto partial = PARTIAL.search(before);
    std::string context = tail(value, CONTEXT_KEPT) + "\n";
    const ChatAbove above = c.typing.with([](TypingState& t) { return t.chat_above; });
    if (above.field == field) context += tail(above.text, CONTEXT_KEPT);
    std::vector<std::string> words =
        word_candidates(before, partial ? b.field().completions(partial->group()) : Texts{},
                        context);
    if (words.empty() || c.suggesting != generation) return;
    const long typed_len = static_cast<long>(text::length(partial->group()));
    Texts endings;
    for (const auto& w : words) endings.push_back(text::slice(w, typed_len));
    tally("completion_shown");
    auto self = c.shared_from_this();
    b.overlays().show_suggestion(
        field, endings, [self](const std::string& rest) { take_suggestion(*self, rest); },
        Texts(words.begin(), words.end()));
  }
}

void show_answer(TextControl& c, const FieldRef& field, const std::string& before,
                 const CalcAnswer& answer) {
  Backend& b = backend();
  const std::string shown = answer.text;
  const std::size_t erase = text::length(before) - std::min(answer.start, text::length(before));
  auto self = c.shared_from_this();
  b.overlays().show_suggestion(
      field, {shown, REPLACE_MARK + shown},
      [self, shown, erase](const std::string& chosen) {
        const bool replace = chosen.rfind(REPLACE_MARK, 0) == 0;
        backend().keys().retype(replace ? static_cast<int>(erase) : 0, shown);
        keep_typed(*self, replace ? erase : 0, shown, true);
        tally("calc");
      },
      Texts{"= " + shown, fmt::format(fmt::runtime(b.windows().tr("Replace with {}")), shown)});
}

// ---- Taking a suggestion

void take_suggestion(TextControl& c, const std::string& rest) {
  backend().keys().retype(0, rest + " ");
  keep_typed(c, 0, rest + " ", true);
  tally("completion");
}

void take_sentence(TextControl& c, const std::string& rest) {
  ++c.completing;
  backend().keys().retype(0, rest + " ");
  keep_typed(c, 0, rest + " ", true);
  c.typing.with([](TypingState& t) { t.completed.clear(); });
  tally("sentence");
}

void take_reply(TextControl& c, const std::string& reply) {
  hide_reply_busy(c);
  ++c.suggesting;
  backend().keys().retype(0, reply);
  tally("reply");
}

// ---- Message completion

namespace {

// The completion itself; complete_message reports its failures.
void ask_completion(const std::shared_ptr<TextControl>& c, const FieldRef& field,
                    const std::string& before, long generation) {
  const long number = ++c->completing;
  Backend& b = backend();
  const Services& svc = c->services();
  const std::string app = front_app_name(b);
  if (c->paused || !setting_on(*settings(), "ai_complete") || is_off_app(app) ||
      b.field().search_field(field) || b.field().name_selection_field(field))
    return;
  std::string above = b.field().field_chat(field).value_or("");
  const bool had_above = !blank(above);
  if (!had_above && !is_chat_app(svc, app) && !b.field().message_box(field)) return;
  auto s = settings();
  const std::string key = b.application().load_api_key();
  if (setting_text(*s, "vendor") != "apple" && (!model_usable(*s, key) || over_cap())) return;
  if (!had_above) above = memory_conversation(svc, b, field);
  c->typing.with([&](TypingState& t) {
    t.chat_above = {field, above, base::clock().monotonic()};
  });

  auto alive = [c, number] {
    return c->completing == number && !c->paused && setting_on(*settings(), "ai_complete");
  };
  auto shown = std::make_shared<std::optional<std::string>>();  // this completion's ghost text
  auto show = [c, field, before, generation, app, alive, shown](std::string answer, bool partial) {
    if (!alive()) return;
    if (partial) {
      static const base::Regex LAST_SPACE(R"(\s+\S*$)");
      auto m = LAST_SPACE.search(answer);
      if (!m) return;
      answer = answer.substr(0, m->start());
    }
    const std::string add = completion_found(before, answer);
    if (add.empty()) return;
    Backend& b = backend();
    auto [f, value] = b.field().focused_text();
    if (!(f == field) || !value || front_app_name(b) != app || is_off_app(app)) return;
    const auto last_char = c->typing.with([](TypingState& t) { return t.last_char; });
    std::optional<long> at = caret_index(b, f, *value, last_char);
    if (!at || !caret_at_line_end(*value, *at)) return;
    const std::string now = text::slice(*value, 0, *at);
    const std::string message =
        before + (before.empty() || text::is_space(before.back()) ? "" : " ") + add;
    if (now.rfind(before, 0) != 0 || message.rfind(now, 0) != 0) return;
    if (!blank(b.field().field_selection(f).value_or(""))) return;
    c->typing.with([&](TypingState& t) { t.completed = message; });
    const std::string rest = message.substr(now.size());
    const bool current = c->suggesting == generation ||
                         !c->typing.with([](TypingState& t) { return t.suggest_due.has_value(); });
    if (blank(rest) || *shown == rest || !current) return;
    if (!shown->has_value()) tally("sentence_shown");
    *shown = rest;
    b.overlays().show_suggestion(f, {rest}, [c](const std::string& r) { take_sentence(*c, r); });
  };

  const double started = base::clock().monotonic();
  std::string asked = "Above the box:\n" + tail(above, CONVERSATION_SENT) +
                      "\n\nMessage being typed:\n" + tail(before, TYPED_SENT);
  ReviseCall call;
  call.prompt = fmt::format(fmt::runtime(CHAT_COMPLETE_PROMPT), fmt::arg("app", app),
                            fmt::arg("lang", _language(before))) +
                reply_identity(svc);
  call.timeout = COMPLETE_TIMEOUT;
  call.on_text = _streamer([show](const std::string& so_far) { show(so_far, true); }, alive);
  const std::string answer = svc.revise(asked, *s, key, call);
  show(answer, false);
  debug("message completion",
        {Json{{"ms", static_cast<long>((base::clock().monotonic() - started) * 1000)},
              {"typed on", c->suggesting != generation},
              {"chat", !blank(above)}}});
}

}  // namespace

void complete_message(const std::shared_ptr<TextControl>& c, const FieldRef& field,
                      const std::string& before, long generation) {
  try {
    ask_completion(c, field, before, generation);
  } catch (const Cancelled&) {
  } catch (const std::exception& e) {
    debug("message completion failed", {Json(e.what())});
  }
}


std::string conversation(TextControl& c, const FieldRef& field) {
  const double now = base::clock().monotonic();
  auto cached = c.typing.with([&](TypingState& t) -> std::optional<std::string> {
    if (t.chat_above.field == field && now - t.chat_above.time < CHAT_ABOVE_FRESH)
      return t.chat_above.text;
    return std::nullopt;
  });
  if (cached) return *cached;
  Backend& b = backend();
  std::string above = b.field().field_chat(field).value_or("");
  if (blank(above)) above = memory_conversation(c.services(), b, field);
  c.typing.with([&](TypingState& t) { t.chat_above = {field, above, now}; });
  return above;
}

// ---- Words to add

std::string completion_found(const std::string& typed_text, const std::string& answer) {
  const std::string typed = collapsed(typed_text);
  const std::string said = collapsed(answer);
  const std::string typed_lower = text::lower(typed);
  std::string rest = said;
  if (text::lower(said).rfind(typed_lower, 0) == 0) rest = said.substr(typed.size());
  static const base::Regex LEAD(R"(^[\s.…]+)");
  rest = LEAD.sub(text::strip(rest), "");
  if (rest.empty() || is_nothing(rest) || text::split_ws(rest).size() > MOST_WORDS_ADDED)
    return {};
  static const base::Regex ANSWERED(
      R"((?i)^(?:yes|yeah|yep|nope|no,|sure|of course|definitely|i am\b|i'm (?:fine|good|doing)|כן\b|בטח\b))");
  if (ANSWERED.contains(rest)) return {};
  static const base::Regex ADDRESSED(R"((?i)(?<!\w)(?:you|אתה|את|לך)(?!\w))");
  static const base::Regex SPEAKS(R"((?i)^(?:i'm|i|אני)(?!\w))");
  if (ADDRESSED.contains(typed) && SPEAKS.contains(rest)) return {};
  const std::string rest_lower = text::lower(rest);
  std::vector<std::string> words = text::split_ws(typed_lower);
  if (!words.empty()) {
    std::vector<std::string> last(words.end() - std::min<std::size_t>(3, words.size()), words.end());
    if (rest_lower.find(text::join(last, " ")) != std::string::npos) return {};
  }
  if (typed_lower.find(rest_lower) != std::string::npos) return {};
  return rest;
}

std::vector<std::string> word_candidates(const std::string& before, const Texts& completions,
                                         const std::string& context) {
  static const base::Regex PARTIAL(R"([\p{L}\p{N}]+$)");
  auto m = PARTIAL.search(before);
  if (!m) return {};
  const std::string partial = text::lower(m->group());
  const std::size_t partial_len = text::length(partial);
  if (partial_len < 2) return {};
  static const base::Regex WORD(R"(\w+)");
  std::set<std::string> seen;
  for (const auto& w : WORD.find_all(context)) seen.insert(text::lower(w.group()));
  seen.erase(partial);
  struct Ranked {
    std::string word;
    bool in_context;
    int rank;
  };
  std::vector<Ranked> ranked;
  for (const std::string& w : completions) {
    const std::string lower = text::lower(w);
    if (lower.rfind(partial, 0) != 0 || text::length(w) <= partial_len) continue;
    ranked.push_back({w, seen.count(lower) > 0, _word_rank(lower)});
  }
  std::stable_sort(ranked.begin(), ranked.end(), [](const Ranked& a, const Ranked& b) {
    if (a.in_context != b.in_context) return a.in_context;
    return a.rank < b.rank;
  });
  std::vector<std::string> out;
  for (std::size_t i = 0; i < ranked.size() && i < 5; ++i) out.push_back(ranked[i].word);
  return out;
}

// ---- Replies

std::vector<std::string> replies_found(const std::string& answer) {
  std::vector<std::string> out;
  for (const std::string& line : text::split(answer, "\n")) {
    std::string r = text::strip_chars(line, " \t\r-•*\"“”");
    if (r.empty() || is_nothing(r) || r.back() == ':') continue;
    out.push_back(r);
    if (out.size() == 3) break;
  }
  return out;
}

namespace detail {

std::string _chat_language(const std::string& chat) {
  std::vector<std::vector<std::string>> lines;
  for (const std::string& line : text::split(chat, "\n")) {
    if (blank(line)) continue;
    lines.push_back(text::split_ws(text::replace_all(line, ",", " ")));
  }
  std::map<std::string, std::size_t> lines_with;
  for (const auto& words : lines) {
    std::set<std::string> once(words.begin(), words.end());
    for (const auto& w : once) ++lines_with[w];
  }
  static const base::Regex DIGIT(R"(\d)");
  std::vector<std::string> kept;
  for (const auto& words : lines) {
    for (const auto& w : words) {
      if (DIGIT.contains(w)) continue;
      const std::size_t n = lines_with[w];
      if (n >= 2 && n * 3 >= lines.size()) continue;
      kept.push_back(w);
    }
  }
  return _language(text::join(kept, " "));
}

}  // namespace detail

std::string reply_identity(const Services& services) {
  base::DumpOptions options;
  options.ensure_ascii = false;
  Json facts = Json::array();
  for (const std::string& f : services.facts()) facts.push_back(f);
  return std::string(IDENTITY_TEXT) + base::dump(facts, options) + "\n\n";
}

std::string voice_said(const Services& services, bool hebrew, const std::string& channel) {
  const std::vector<std::string> samples = services.sent_samples(hebrew, channel, VOICE_SAMPLES);
  if (samples.size() < VOICE_SAMPLES_NEEDED) return {};
  std::vector<std::string> led;
  for (const auto& sample : samples) led.push_back("- " + sample);
  return fmt::format(fmt::runtime(VOICE_SAID), text::join(led, "\n"));
}

void hide_reply_busy(TextControl& c, std::optional<std::uint64_t> owner) {
  const bool released = c.typing.with([&](TypingState& t) {
    if (!t.reply_busy || (owner && *owner != *t.reply_busy)) return false;
    t.reply_busy.reset();
    return true;
  });
  if (released) backend().overlays().show_busy(FieldRef{});
}

namespace {

std::uint64_t next_owner() {
  static std::atomic<std::uint64_t> owners{0};
  return ++owners;
}

// A blank, editable box the user may type a message into.
bool empty_box(Backend& b, const FieldRef& field, const std::optional<std::string>& value) {
  return field && value && blank(*value) && !b.field().private_field(field) &&
         b.field().focused_editable(field) && !b.field().search_field(field) &&
         !b.field().name_selection_field(field);
}

}  // namespace

void suggest_replies(TextControl& c) {
  Backend& b = backend();
  const Services& svc = c.services();
  const std::string front = front_app_name(b);
  if (c.paused || !setting_on(*settings(), "ai_complete") || !b.offers(Op::message_context) ||
      !b.offers(Op::show_suggestion) || is_off_app(front))
    return;
  auto [field, value] = b.field().focused_text();
  if (!empty_box(b, field, value) || is_english_app(front, b.field().focused_label())) return;
  const long generation = c.suggesting;
  const std::uint64_t owner = next_owner();
  c.typing.with([&](TypingState& t) { t.reply_busy = owner; });
  b.overlays().show_busy(field);
  try {
    std::string above = b.field().field_chat(field).value_or("");
    if (blank(above) && !is_chat_app(svc, front) && !b.field().message_box(field)) {
      hide_reply_busy(c, owner);
      return;
    }
    MessageContext ctx = b.field().message_context(field);
    if (blank(above) && setting_on(*settings(), "remember_messages")) svc.add(b.gathering().scrape_messages());
    std::string conversation_text, last, preface;
    std::vector<ChatLine> lines =
        blank(above) ? svc.chat_lines(ctx.app, ctx.channel, CHAT_LINES_USED) : std::vector<ChatLine>{};
    if (!blank(above)) {
      conversation_text = above;
      last = tail(above, LAST_MESSAGE);
      preface = SCREEN_REPLIES;
    } else if (!lines.empty()) {
      if (lines.back().direction != "received") {
        debug("replies: none needed", {Json{{"app", ctx.app},
                                            {"channel", ctx.channel},
                                            {"last", lines.back().direction}}});
        hide_reply_busy(c, owner);
        return;
      }
      conversation_text = chat_text(lines);
      last = lines.back().text;
    } else if (b.offers(Op::screen_chat)) {
      conversation_text = tail(b.field().screen_chat(SCREEN_CHAT_READ), SCREEN_CHAT_READ);
      if (blank(conversation_text)) {
        hide_reply_busy(c, owner);
        return;
      }
      last = tail(conversation_text, LAST_MESSAGE);
      preface = SCREEN_REPLIES;
    } else {
      debug("replies: no chat", {Json{{"app", ctx.app}, {"channel", ctx.channel}}});
      hide_reply_busy(c, owner);
      return;
    }
    const std::string identity = reply_identity(svc);
    const std::string key =
        base::digest::sha1_hex(ctx.app + "|" + ctx.channel + "|" + last + "|" + identity);

    // Shows replies when this request is still the one the user waits for.
    auto shows = std::make_shared<std::vector<std::string>>();
    auto self = c.shared_from_this();
    auto show = [self, field = field, front, generation, owner, key,
                 shows](const std::vector<std::string>& found) {
      if (found.empty() || found == *shows) return;
      Backend& b = backend();
      auto [f, v] = b.field().focused_text();
      const std::string app = front_app_name(b);
      if (!(f == field) || app != front || self->suggesting != generation || self->paused ||
          !setting_on(*settings(), "ai_complete") || is_off_app(app) || !empty_box(b, f, v))
        return;
      const bool ours = !shows->empty() ||
                        self->typing.with([&](TypingState& t) {
                          return !(t.replies_shown && *t.replies_shown == key);
                        });
      if (!ours) return;
      hide_reply_busy(*self, owner);
      self->typing.with([&](TypingState& t) { t.replies_shown = Json(key); });
      *shows = found;
      b.overlays().show_suggestion(
          f, found, [self](const std::string& r) { take_reply(*self, r); }, found, true);
    };

    const bool cached = c.typing.with([&](TypingState& t) { return t.replies.contains(key); });
    if (!cached) {
      auto s = settings();
      const std::string api_key = b.application().load_api_key();
      if (setting_text(*s, "vendor") != "apple" && (!model_usable(*s, api_key) || over_cap())) {
        hide_reply_busy(c, owner);
        return;
      }
      c.typing.with([&](TypingState& t) {
        while (t.replies.size() >= REPLIES_KEPT) t.replies.erase(t.replies.begin());
        t.replies[key] = nullptr;
      });
      const std::string language = detail::_chat_language(last);
      std::string prompt = preface + voice_said(svc, language == "Hebrew", ctx.channel);
      prompt += fmt::format(fmt::runtime(REPLIES_PROMPT),
                            fmt::arg("app", ctx.app.empty() ? front : ctx.app),
                            fmt::arg("lang", language));
      prompt += identity;
      ReviseCall call;
      call.prompt = prompt;
      call.timeout = REPLIES_TIMEOUT;
      call.on_text = [show](const std::string& so_far) {
        const std::size_t cut = so_far.rfind('\n');
        if (cut != std::string::npos) show(replies_found(so_far.substr(0, cut)));
      };
      std::vector<std::string> found = replies_found(svc.revise(conversation_text, *s, api_key, call));
      c.typing.with([&](TypingState& t) { t.replies[key] = found; });
    }
    Json kept = c.typing.with([&](TypingState& t) { return t.replies.value(key, Json()); });
    if (kept.is_array()) show(kept.get<std::vector<std::string>>());
  } catch (const std::exception& e) {
    debug("replies failed", {Json(e.what())});
  }
  hide_reply_busy(c, owner);
}

}  // namespace core
