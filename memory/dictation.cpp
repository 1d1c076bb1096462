#include "memory/dictation.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/rewrite_prompts.h"
#include "core/settings.h"
#include "core/suggestions.h"

namespace memory::dictation {
namespace {

namespace text = base::text;

const base::Regex& voice() {
  static const base::Regex re(detail::_VOICE(), base::re::IGNORECASE);
  return re;
}

const VoiceCommand& command_said(std::string_view said) {
  const std::string folded = text::lower(said);
  for (const auto& command : VOICE_COMMANDS) {
    if (command.said == folded) return command;
  }
  throw std::logic_error("no voice command " + folded);
}

// The text with its first character made upper case.
std::string capitalised(std::string_view piece) {
  if (piece.empty()) return "";
  const std::size_t first = text::byte_offset(piece, 1);
  return text::upper(piece.substr(0, first)) + std::string(piece.substr(first));
}

bool sentence_end(char c) { return c == '.' || c == '!' || c == '?'; }

// What was said since the last line break or sentence end goes; all of it without one.
void take_back_sentence(std::string& out) {
  const std::size_t cut = out.find_last_of("\n.!?");
  out.erase(cut == std::string::npos ? 0 : cut + 1);
}

// One recogniser's [text heard so far, confidence]; ["", 0] when missing.
std::pair<std::string, double> recognised(const base::Json& heard, const char* key) {
  auto it = heard.find(key);
  if (it == heard.end()) return {"", 0};
  if (!it->is_array() || it->size() != 2 || !(*it)[0].is_string() || !(*it)[1].is_number())
    throw std::invalid_argument(std::string("not a dictation line: ") + key);
  return {(*it)[0].get<std::string>(), (*it)[1].get<double>()};
}

// The words of a text, compared without case: runs of letters, digits and underscores.
std::vector<std::string> words_of(std::string_view s) {
  static const base::Regex word(R"re(\w+)re");
  std::vector<std::string> words;
  for (const auto& m : word.find_all(s)) words.push_back(text::casefold(m.group()));
  return words;
}

}  // namespace

namespace detail {

const std::string& _VOICE() {
  static const std::string pattern = [] {
    std::vector<std::string_view> said;
    for (const auto& command : VOICE_COMMANDS) said.push_back(command.said);
    std::stable_sort(said.begin(), said.end(), [](std::string_view a, std::string_view b) {
      return text::length(a) > text::length(b);
    });
    std::vector<std::string> escaped;
    for (auto s : said) escaped.push_back(base::regex_escape(s));
    return "(?<!\\w)(" + text::join(escaped, "|") + ")(?!\\w)";
  }();
  return pattern;
}

}  // namespace detail

Commanded voice_commands(std::string_view said) {
  static const base::Regex article(detail::_ARTICLE, base::re::IGNORECASE);
  Commanded done;
  std::string& out = done.text;
  std::size_t position = 0;
  bool capital = false;
  for (const auto& m : voice().find_all(said)) {
    if (m.start() < position) continue;  // inside punctuation a previous command took
    const std::string_view before = said.substr(position, m.start() - position);
    if (article.contains(before)) continue;
    out += capital ? capitalised(before) : std::string(before);
    while (!out.empty() && (out.back() == ' ' || out.back() == ',')) out.pop_back();
    const VoiceCommand& command = command_said(m.group(1));
    if (command.takes_back) take_back_sentence(out);
    else out += command.typed;
    position = m.end();
    while (position < said.size() && (said[position] == ',' || said[position] == '.' ||
                                      text::is_space(static_cast<unsigned char>(said[position]))))
      ++position;
    const bool ends_sentence = !out.empty() && sentence_end(out.back());
    // A question or exclamation mark is followed by a space as well: the words said after it
    // would otherwise be typed right against it.
    if (position < said.size() && (command.typed == "," || command.typed == ":" ||
                                   command.typed == "?" || command.typed == "!" ||
                                   (command.takes_back && ends_sentence)))
      out += " ";
    if (command.takes_back) {
      const std::string last_two = text::strip(out.size() >= 2 ? out.substr(out.size() - 2) : out);
      capital = out.empty() || last_two.empty() || (last_two.size() == 1 && sentence_end(last_two[0]));
    } else {
      capital = command.typed == "\n" || command.typed == "\n\n" || command.typed == "?" ||
                command.typed == "!";
    }
    ++done.count;
    done.last = m.group(1);
  }
  const std::string_view rest = said.substr(position);
  out += capital ? capitalised(rest) : std::string(rest);
  return done;
}

std::pair<std::optional<std::string>, std::string> pick_dictation(const base::Json& heard) {
  if (!heard.is_object()) throw std::invalid_argument("not a dictation line");
  const auto [he, he_confidence] = recognised(heard, "he");
  const auto [en, en_confidence] = recognised(heard, "en");
  const std::vector<std::string> he_words = text::split_ws(he);
  std::string lang;
  if (he_confidence != 0 && en_confidence != 0) {
    lang = he_confidence >= en_confidence ? "he" : "en";
  } else if (he_words.size() < 2 && he_confidence == 0 && en_confidence == 0) {
    return {std::nullopt, ""};
  } else {
    const auto hebrew = std::count_if(he_words.begin(), he_words.end(),
                                      [](const std::string& w) { return has_hebrew(w); });
    lang = static_cast<std::size_t>(hebrew) * 2 > he_words.size() ? "he" : "en";
  }
  const std::string& chosen = lang == "he" ? he : en;
  if (chosen.empty()) return {std::nullopt, ""};
  return {lang, chosen};
}

std::optional<Heard> hear(std::string_view line) {
  try {
    auto [lang, said] = pick_dictation(base::parse_json(line));
    if (!lang) return std::nullopt;
    return Heard{*lang, voice_commands(said)};
  } catch (const std::exception&) {
    return std::nullopt;  // not JSON, or not of a dictation line's shape
  }
}

bool has_hebrew(std::string_view s) {
  for (char32_t c : text::to_u32(s)) {
    if (text::is_hebrew_letter(c)) return true;
  }
  return false;
}

std::string dictation_rewrite(const std::string& said, const base::Json& config,
                              const std::string& api_key,
                              const decltype(core::Services::revise)& revise) {
  if (!core::model_usable(config, api_key) || !has_hebrew(said)) return said;
  const bool english = core::setting_on(config, "dictate_english");
  if (!english && said.find_first_of(".,?!") != std::string::npos) return said;
  core::ReviseCall call;
  call.prompt = std::string(english ? core::ENGLISH_PROMPT : core::PUNCTUATE_PROMPT);
  std::string rewritten;
  try {
    rewritten = revise(said, config, api_key, call);
  } catch (const std::exception& e) {
    base::log::failed("Dictation rewrite failed", e);
    return said;
  }
  if (english) return rewritten.empty() ? said : rewritten;
  const auto breaks = [](const std::string& s) { return std::count(s.begin(), s.end(), '\n'); };
  if (words_of(rewritten) != words_of(said) || breaks(rewritten) != breaks(said)) return said;
  return rewritten;
}

}  // namespace memory::dictation
