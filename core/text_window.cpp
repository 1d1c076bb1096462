#include "core/text_window.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/log.h"
#include "base/text.h"
#include "core/ai_edits.h"
#include "core/application.h"
#include "core/assist_prompts.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/day_counts.h"
#include "core/focused_field.h"
#include "core/layout.h"
#include "core/rewrite_prompts.h"
#include "core/settings.h"
#include "core/shortcuts.h"
#include "core/suggestions.h"
#include "core/text_helpers.h"
#include "core/windows.h"

namespace core {

namespace text = base::text;
using base::Json;

namespace {

constexpr double SHORTEST_TIMEOUT = 30;
constexpr double CHARACTERS_A_SECOND = 100;

// The instruction of the command a "command:<index>" title names.
std::optional<std::string> titled_instruction(const Json& settings, const std::string& title) {
  const std::optional<long> index = command_index(title);
  return index ? command_instruction(settings, *index) : std::nullopt;
}

}  // namespace

std::string revise_long(const Services& services, const std::string& text_in,
                        const Json& settings, const std::string& api_key,
                        const std::string& prompt, bool whole,
                        const std::function<void(const std::string&)>& on_text,
                        const std::optional<std::string>& piece_prompt,
                        std::optional<std::size_t> size, PromptId prompt_id) {
  const bool apple = setting_text(settings, "vendor") == "apple";
  std::size_t limit =
      size.value_or(apple ? (whole ? CHUNK_APPLE : READ_CHUNK_APPLE) : CHUNK_OTHER);
  const std::size_t length = text::length(text_in);
  if (length <= limit) {
    ReviseCall call;
    call.prompt = prompt;
    call.prompt_id = prompt_id;
    call.timeout = std::max(SHORTEST_TIMEOUT, length / CHARACTERS_A_SECOND);
    call.on_text = on_text;
    try {
      return services.revise(text_in, settings, api_key, call);
    } catch (const Cancelled&) {
      throw;
    } catch (const std::exception& e) {
      if (std::string(e.what()).find(CONTEXT_TOO_LONG) == std::string::npos ||
          length < SHORTEST_HALVED)
        throw;
      limit = length / 2 + 1;
    }
  }
  const std::vector<std::string> pieces = _chunks(text_in, limit);
  std::vector<std::string> answers;
  for (const std::string& piece : pieces) {
    std::string answer =
        revise_long(services, piece, settings, api_key, piece_prompt.value_or(prompt), whole, {},
                    piece_prompt, limit, piece_prompt ? PromptId::other : prompt_id);
    answers.push_back(whole ? keep_layout(piece, answer) : answer);
    if (on_text) on_text(text::join(answers, whole ? "" : "\n\n"));
  }
  if (whole) return text::join(answers, "");
  std::string joined = text::join(answers, "\n\n");
  if (text::length(joined) >= length) return joined;
  return revise_long(services, joined, settings, api_key, prompt, whole, on_text, piece_prompt,
                     std::nullopt, prompt_id);
}

void answer_selection(TextControl& c, const std::string& text_in, const Json& settings,
                      const std::string& api_key, const std::string& title,
                      const std::optional<std::string>& question,
                      const std::shared_ptr<History>& history) {
  const Services& services = c.services();
  std::string prompt;
  PromptId prompt_id = PromptId::other;
  std::optional<std::string> piece_prompt;
  if (question) {
    std::string block;
    if (!history->empty()) {
      std::vector<std::string> lines;
      for (const auto& [q, a] : *history) {
        lines.push_back("Q: " + q);
        lines.push_back("A: " + a);
      }
      block = fmt::format(fmt::runtime(ASK_HISTORY), text::join(lines, "\n"));
    }
    prompt = fmt::format(fmt::runtime(ASK_PROMPT), _language(*question), block, *question);
  } else if (title == "Summary") {
    prompt = summarize_prompt(text_in);
    piece_prompt = fmt::format(fmt::runtime(SUMMARIZE_PIECE_PROMPT), _language(text_in));
  } else if (title == "Translation") {
    prompt = translate_prompt(text_in);
    prompt_id = translate_prompt_id(text_in);
  } else if (title == "Reply") {
    prompt = reply_prompt(services, text_in);
  } else if (title == "Revision") {
    prompt = std::string(REVISE_PROMPT);
  } else if (auto instruction = titled_instruction(settings, title)) {
    prompt = command_prompt(*instruction, text_in);
  } else {
    return;
  }
  const bool whole = !question && (title == "Translation" || title == "Revision" ||
                                   title.starts_with(COMMAND_PREFIX));

  Backend& b = backend();
  ResultFill result = b.windows().show_result(title);
  auto cancel = c.cancel;
  auto on_text = _streamer(result.partial, [cancel] { return !cancel->is_set(); });

  std::optional<std::string> answer;
  try {
    Services copy = services;
    answer = c.wait_for(
        [copy, text_in, settings, api_key, prompt, whole, on_text, piece_prompt, prompt_id] {
          return revise_long(copy, text_in, settings, api_key, prompt, whole, on_text,
                             piece_prompt, std::nullopt, prompt_id);
        });
  } catch (const Cancelled&) {
    answer.reset();
  } catch (const std::exception& e) {
    base::log::failed(title, e);
    answer.reset();
  }
  if (answer && title == "Revision" && !question)
    answer = finish_sentence(services, text_in, *answer, settings, api_key);
  if (answer) {
    if (question) history->emplace_back(*question, *answer);
    tally("ai_window");
  }
  result.fill(answer);
}

void read_selection(TextControl& c, const std::optional<std::string>& given,
                    const std::optional<std::string>& start) {
  Backend& b = backend();
  auto s = settings();
  const std::string key = b.application().load_api_key();
  if (!model_usable(*s, key)) return;
  const bool window_first = !given && b.offers(Op::selection_ready);
  // The text the window was opened over, read after it opens when the window comes first.
  auto selected = std::make_shared<base::Guarded<std::optional<std::string>>>();
  if (!window_first) {
    std::string found = given.value_or("");
    if (!given) {
      found = b.field().selected_text().value_or("");
      if (blank(found)) found = b.field().window_text();
    }
    selected->set(found);
  }
  auto history = std::make_shared<History>();
  auto self = c.shared_from_this();
  const Json settings_now = *s;
  Windows::ActFunction act = [self, selected, history, settings_now, key](
                                 const std::string& title,
                                 const std::optional<std::string>& question,
                                 const std::string& shown) {
    self->task_queue->put([self, selected, history, settings_now, key, title, question, shown] {
      const std::string asked = question ? ask_text(selected->get(), shown, *history) : shown;
      answer_selection(*self, asked, settings_now, key, title, question, history);
    });
  };
  const std::optional<std::string> opened_with = window_first ? std::nullopt : selected->get();
  b.windows().show_selection(opened_with, act, command_names(*s), start);
  if (!window_first) return;
  std::string found = b.field().selected_text().value_or("");
  std::optional<std::string> heading;
  if (blank(found)) {
    found = b.field().window_text();
    if (!blank(found)) heading = "Window text";
  }
  selected->set(found);
  b.windows().selection_ready(found, start, heading);
}

}  // namespace core
