#include "core/ai_edits.h"

#include <fmt/format.h>

#include <cmath>
#include <thread>

#include "base/clock.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/application.h"
#include "core/assist_prompts.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/daemon.h"
#include "core/day_counts.h"
#include "core/debug_log.h"
#include "core/focused_field.h"
#include "core/keys_role.h"
#include "core/layout.h"
#include "core/overlays.h"
#include "core/rewrite_prompts.h"
#include "core/settings.h"
#include "core/suggestions.h"
#include "core/text_helpers.h"
#include "core/text_window.h"

namespace core {

namespace text = base::text;
using base::Json;

namespace {

bool missing_or_blank(const std::optional<std::string>& s) { return !s || core::blank(*s); }

bool is_prompt(const Prompt& p, std::string_view text) {
  const auto* s = std::get_if<std::string>(&p);
  return s && *s == text;
}

// What the prompt is: the English rewrite, the translation made by translate_prompt, or other.
PromptId prompt_id_of(const Prompt& p, const std::string& target) {
  if (is_prompt(p, ENGLISH_PROMPT)) return PromptId::english_rewrite;
  if (const auto* made = std::get_if<1>(&p)) {
    const auto* function = made->target<std::string (*)(const std::string&)>();
    if (function != nullptr && *function == &translate_prompt) return translate_prompt_id(target);
  }
  return PromptId::other;
}

std::string trailing_space(const std::string& s) { return s.substr(text::rstrip(s).size()); }

// Animates the menu bar on a thread of its own until stopped.
class Spinner {
 public:
  Spinner() : stop_(std::make_shared<base::Event>()) {
    auto stop = stop_;
    start_daemon("kelbrin_spin", [stop] { detail::_spin(*stop); });
  }
  ~Spinner() { stop_->set(); }

 private:
  std::shared_ptr<base::Event> stop_;
};

}  // namespace

// ---- Prompt builders

std::string summarize_prompt(const std::string& text_in) {
  const std::string language = _language(text_in);
  const long words = static_cast<long>(text::split_ws(text_in).size());
  if (words < SUMMARY_SHORT_WORDS) return fmt::format(fmt::runtime(SUMMARIZE_SHORT_PROMPT), language);
  // Halves go to the even number, as the bullets were counted when the prompt was tuned.
  const long bullets = std::clamp(static_cast<long>(std::nearbyint(words / 120.0)), 2L, 12L);
  const long limit = std::max(words / 5, 40L);
  return fmt::format(fmt::runtime(SUMMARIZE_PROMPT), language, bullets, limit);
}

std::string reply_prompt(const Services& services, const std::string& text_in) {
  const std::string language = _language(text_in);
  std::string prompt;
  try {
    prompt = voice_said(services, language == "Hebrew", "");
  } catch (const std::exception& e) {
    base::log::failed("Reading the user's messages", e);
  }
  return prompt + fmt::format(fmt::runtime(REPLY_PROMPT), language) + reply_identity(services);
}

std::string contextual_revision_prompt(const Services& services, const std::string& text_in,
                                       const std::string& context) {
  std::string prompt(_language(text_in) == "Hebrew" ? REVISE_HEBREW_PROMPT
                                                            : REVISE_PROMPT);
  return prompt + reply_identity(services) + std::string(REVISION_IN_CONTEXT) +
         "Conversation above the field:\n" + tail(context, CONTEXT_SENT) +
         "\n\nDraft to revise and, if unfinished, complete:\n";
}

std::string command_prompt(const std::string& instruction, const std::string& text_in) {
  return fmt::format(fmt::runtime(COMMAND_PROMPT), text::strip(instruction),
                     _language(text_in));
}

std::string ask_text(const std::optional<std::string>& selected, const std::string& shown,
                     const std::vector<std::pair<std::string, std::string>>& history) {
  const std::string now = text::strip(shown);
  if (missing_or_blank(selected) || now == text::strip(*selected) ||
      (!history.empty() && now == text::strip(history.back().second))) {
    const std::string chosen = selected ? text::strip(*selected) : std::string();
    return chosen.empty() ? shown : chosen;
  }
  return "Original text:\n" + *selected +
         "\n\nText shown now (an edit, a summary or a translation of it):\n" + shown;
}

std::string drop_added_signoff(const std::string& text_in, const std::string& reply) {
  static const base::Regex PLACEHOLDER(R"(\[[^\]\n]*name\])", base::re::IGNORECASE);
  static const base::Regex SIGNOFF(R"(\s*\n[^\n]*\n\s*\[[^\]\n]*name\]\s*$)", base::re::IGNORECASE);
  if (reply.empty() || PLACEHOLDER.contains(text_in)) return reply;
  return SIGNOFF.sub(reply, "", 1);
}

std::string finish_sentence(const Services& services, const std::string& original,
                            const std::string& revised, const Json& settings,
                            const std::string& api_key) {
  static const base::Regex UNFINISHED(R"((?m)(?:\S+[ \t]+){2,}\S*\w[ \t]*\Z)");
  const std::string done = text::rstrip(revised);
  if (!UNFINISHED.contains(text::rstrip(original)) || !UNFINISHED.contains(done)) return revised;
  try {
    const std::string asked = tail(done, FINISH_TAIL);
    ReviseCall call;
    call.prompt = fmt::format(fmt::runtime(COMPLETE_PROMPT), fmt::arg("app", "a text being revised"));
    call.timeout = FINISH_TIMEOUT;
    const std::string answer =
        text::join(text::split_ws(services.revise(asked, settings, api_key, call)), " ");
    const std::string add = completion_found(asked, answer);
    if (add.empty()) return revised;
    return done + " " + add + trailing_space(revised);
  } catch (const std::exception& e) {
    base::log::failed("Finishing the sentence", e);
    return revised;
  }
}

// ---- The edit in place

void revise_active_text(TextControl& c, const Prompt& prompt,
                        const std::optional<std::string>& start) {
  Backend& b = backend();
  auto s = settings();
  const std::string key = b.application().load_api_key();
  if (!model_usable(*s, key)) return;
  auto [field, value] = b.field().focused_text();
  const bool revising = is_prompt(prompt, REVISE_PROMPT);
  if ((start || revising) && field && !b.field().focused_editable(field)) {
    if (!revising) read_selection(c, std::nullopt, start);
    return;
  }
  if (!field || missing_or_blank(value)) {
    if (field && value && revising) {
      c.typing.with([](TypingState& t) { t.replies_shown.reset(); });
      auto self = c.shared_from_this();
      std::thread([self] { suggest_replies(*self); }).join();
    }
    return;
  }
  std::optional<std::string> selection = b.field().field_selection(field);
  if (missing_or_blank(selection)) selection.reset();
  std::string target = selection ? *selection : *value;
  std::string sent_prompt = std::holds_alternative<std::string>(prompt)
                                ? std::get<std::string>(prompt)
                                : std::get<1>(prompt)(target);

  std::optional<std::string> reply;
  {
    b.overlays().show_busy(field);
    Spinner spinner;
    if (revising) {
      std::string context;
      try {
        context = b.field().field_chat(field).value_or("");
      } catch (const std::exception& e) {
        debug("revision context failed", {Json(e.what())});
      }
      sent_prompt = contextual_revision_prompt(c.services(), target, context);
    }
    try {
      Services services = c.services();
      ReviseCall call;
      call.prompt = sent_prompt;
      call.prompt_id = prompt_id_of(prompt, target);
      std::optional<std::string> got = c.wait_for(
          [services, target, settings = *s, key, call] {
            return services.revise(target, settings, key, call);
          });
      if (got) reply = drop_added_signoff(target, *got);
    } catch (const std::exception& e) {
      base::log::failed("Revise", e);
    }
    b.overlays().show_busy(FieldRef{});
  }
  if (missing_or_blank(reply)) return;

  try {
    auto [now_field, now_value] = b.field().focused_text();
    if (!now_field || !now_value || text::strip(*now_value) != text::strip(*value)) return;
    if (selection) {
      std::optional<std::string> now_selection = b.field().field_selection(now_field);
      if (missing_or_blank(now_selection) || *now_selection != *selection) return;
    } else {
      target = *now_value;
    }
    const std::string updated =
        is_prompt(prompt, EMOJI_PROMPT)
            ? text::rstrip(target) + " " + text::strip(*reply) + trailing_space(target)
            : keep_layout(target, *reply);
    if (updated == target) return;
    if (selection) {
      b.keys().retype(0, updated);
    } else if (b.field().caret_at_end(now_field, *now_value)) {
      replace_tail(*now_value, updated);
    } else {
      b.field().set_text(now_field, *now_value, updated);
    }
    if (is_prompt(prompt, ENGLISH_PROMPT)) b.keys().set_layout("en");
    tally("ai_edit");
  } catch (const std::exception& e) {
    base::log::failed("Revise", e);
  }
}

void install_ai_edits(Features& features) {
  features.revise_active_text = revise_active_text;
  features.read_selection = read_selection;
  features.command_prompt = command_prompt;
}

}  // namespace core
