#include "agent/turn_answer.h"

#include <fmt/format.h>

#include "agent/gateway.h"
#include "base/log.h"
#include "base/text.h"
#include "core/rewrite_prompts.h"

namespace agent {
namespace {

namespace text = base::text;

constexpr std::size_t HEBREW_ENOUGH = 10;  // Hebrew letters that make an answer Hebrew already

// One more one-off model call on a finished answer; an empty text when it fails or Esc is
// pressed, the failure logged as `failing`.
std::string asked_again(core::TextControl& c, const std::string& words, const AnswerShaping& shaping,
                        ReviseOptions options, const char* failing) {
  const base::Json config = shaping.config;
  const std::string key = shaping.api_key;
  try {
    return c.wait_for([words, config, key, options] { return revise(words, config, key, options); })
        .value_or("");
  } catch (const std::exception& e) {
    base::log::failed(failing, e);
    return "";
  }
}

std::string worded_json(core::TextControl& c, const std::string& answer, const AnswerShaping& shaping) {
  const std::string bare = text::strip(_CARDS().sub(answer, ""));
  ReviseOptions options;
  options.prompt = fmt::format(fmt::runtime(DATA_PROMPT), shaping.hebrew ? "Hebrew" : "English");
  std::string worded = text::strip(asked_again(c, bare, shaping, options, "Wording a JSON answer failed"));
  if (worded.empty() || raw_json(worded)) worded = json_lines(bare);
  if (const auto block = _CARDS().search(answer)) worded += "\n\n" + text::strip(block->group());
  return worded;
}

std::size_t hebrew_letters(const std::string& said) {
  static const base::Regex letter(R"re([\x{05D0}-\x{05EA}])re");
  return letter.find_all(said).size();
}

// The on-device model often answers a Hebrew message in English; the pictures stay after the
// translated words.
std::string in_hebrew(core::TextControl& c, const std::string& answer, const AnswerShaping& shaping) {
  const std::string words = _IMAGES().sub(answer, "");
  if (hebrew_letters(words) >= HEBREW_ENOUGH) return answer;
  std::string links;
  for (const base::Match& link : _IMAGES().find_all(answer)) links += link.group();
  ReviseOptions options;
  options.prompt = fmt::format(fmt::runtime(core::TRANSLATE_PROMPT), "Hebrew");
  options.prompt_id = core::PromptId::translate_into_hebrew;
  const std::string translated =
      text::strip(asked_again(c, text::strip(words), shaping, options, "Translating the answer failed"));
  return translated.empty() ? answer : translated + links;
}

}  // namespace

const base::Regex& _IMAGES() {
  static const base::Regex pattern(R"re(\s*!\[[^\]\n]*\]\([^)\n]*\))re");
  return pattern;
}

std::string shaped_answer(core::TextControl& c, std::string answer, const AnswerShaping& shaping) {
  const bool apple = shaping.apple;
  if (raw_json(_CARDS().sub(answer, ""))) answer = worded_json(c, answer, shaping);
  std::vector<Card> cards = shaping.cards;
  if (apple) {
    auto [words, own] = apple_cards(answer);
    answer = std::move(words);
    cards.insert(cards.end(), own.begin(), own.end());
  }
  if (apple && shaping.hebrew) answer = in_hebrew(c, answer, shaping);
  if (!cards.empty()) {
    for (Card& card : cards) card.rtl = shaping.hebrew;
    answer += "\n\n" + cards_block(cards);
  }
  for (const std::string& picture : shaping.pictures) answer += "\n\n![](" + picture + ")";
  return answer;
}

}  // namespace agent
