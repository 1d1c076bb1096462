#include "memory/learned_facts.h"

#include <algorithm>
#include <variant>

#include "agent/gateway.h"
#include "base/log.h"
#include "base/regex.h"
#include "base/text.h"
#include "core/debug_log.h"
#include "memory/memory.h"
#include "memory/recall.h"

namespace memory {
namespace {

namespace text = base::text;

constexpr std::size_t FACTS_READ = 2;     // lines of the model's answer read
constexpr std::size_t TITLE_MAX = 200;    // characters of the question's title

// Asks to keep or drop something itself: the chat's own tools handle that message.
bool asks_to_keep(const std::string& message) {
  static const base::Regex keep_words(R"re(\b(?:remember|forget)\b|תזכור|תשכח)re",
                                      base::re::IGNORECASE);
  return detail::_SAVE_ASKED().contains(message) || keep_words.contains(message);
}

std::vector<std::string> lowered_words(const std::string& s, std::size_t longer_than) {
  const std::string lowered = text::lower(s);
  std::vector<std::string> words;
  for (const auto& m : WORD().find_all(lowered)) {
    std::string w = m.group();
    if (text::length(w) > longer_than) words.push_back(std::move(w));
  }
  return words;
}

// A word the message does not hold, nor a longer or shorter form of it ("Noa" in "לנועה" is
// not one; "Haifa" in "Haifa's" is not new).
bool is_new(const std::string& word, const std::vector<std::string>& said,
            const std::vector<std::string>& said_long) {
  if (std::find(said.begin(), said.end(), word) != said.end()) return false;
  return std::none_of(said_long.begin(), said_long.end(), [&](const std::string& m) {
    return m.ends_with(word) || word.ends_with(m);
  });
}

}  // namespace

const std::string LEARN_PROMPT =
    "Does the message below tell lasting facts about its writer or their life: where they live "
    "or work, the name of a family member or of their manager, what they eat or can't eat, how "
    "they get around? Reply with each fact alone on its own line, short, written as a note "
    "about them, in the language of the message, 2 facts at most. If the message tells none, "
    "or only asks something, reply NONE.\n"
    "\n"
    "Examples:\n"
    "\"We moved to Haifa last month, my wife Maya loves the sea\" →\n"
    "Lives in Haifa\n"
    "Wife: Maya\n"
    "\n"
    "\"אני עובד באינטל כבר שלוש שנים ועדיין נוסע כל יום\" →\n"
    "עובד באינטל\n"
    "\n"
    "\"הבת שלי נועה מתחילה כיתה א׳ השנה\" →\n"
    "בת: נועה\n"
    "\n"
    "\"Remind Dana to send the report to the team on Sunday\" →\n"
    "NONE\n"
    "\n"
    "\"When does my flight to Rome leave tomorrow?\" →\n"
    "NONE\n"
    "\n"
    "The message:";

void learn_after(const std::string& message, const base::Json& config,
                 const agent::OnConfirm& confirm, bool hebrew) {
  if (!LEARN_CUE().contains(message) || asks_to_keep(message)) return;
  std::string answer;
  try {
    agent::ReviseOptions options;
    options.prompt = LEARN_PROMPT;
    answer = agent::revise(message, config, "", std::move(options));
  } catch (const std::exception& e) {
    base::log::failed("Learning from the message failed", e);
    return;
  }
  std::vector<std::string> lines = text::split(answer, "\n");
  if (lines.size() > FACTS_READ) lines.resize(FACTS_READ);
  for (const auto& line : lines) {
    if (auto fact = learned(line, message)) {
      core::debug("learned", {*fact});
      offer_fact(*fact, confirm, hebrew);
    }
  }
}

std::optional<std::string> learned(const std::string& line, const std::string& message) {
  std::string fact = text::strip_chars(line, " -•*\"");
  while (fact.ends_with('.')) fact.pop_back();
  static const base::Regex none(R"re(\W*none\W*)re", base::re::IGNORECASE);
  if (fact.empty() || none.fullmatch(fact)) return std::nullopt;

  static const base::Regex relation(R"re(([^:]+):\s*(.*))re", base::re::DOTALL);
  std::string about = fact;
  const auto head = relation.fullmatch(fact);
  if (head) {
    const std::string relation_name = text::strip(head->group(1));
    if (!RELATIONS().fullmatch(relation_name)) return std::nullopt;
    about = head->group(2);
    if (about.empty()) return std::nullopt;
  }
  const std::vector<std::string> said = lowered_words(message, 0);
  const std::vector<std::string> said_long = lowered_words(message, 2);
  std::size_t fresh = 0;
  for (const auto& w : lowered_words(about, 2)) fresh += is_new(w, said, said_long);
  if (head ? fresh == 0 : fresh <= 1) return fact;
  return std::nullopt;
}

std::string offer_fact(const std::string& given, const agent::OnConfirm& confirm, bool hebrew) {
  std::string fact = text::join(text::split_ws(given), " ");
  while (fact.ends_with('.')) fact.pop_back();
  if (fact.empty()) return "No fact given.";
  if (auto known = similar(fact, facts())) return "Known already: " + *known + ". Not asked.";
  if (similar(fact, declined())) {
    return "The user said before not to keep this. Not asked: do not ask again.";
  }
  if (confirm) {
    core::ConfirmRequest request;
    request.title =
        text::slice((hebrew ? "לזכור את זה? " : "Remember that? ") + fact, 0, TITLE_MAX);
    request.choices = hebrew ? std::vector<std::string>{"לזכור", "לא"}
                             : std::vector<std::string>{"Remember", "Don't"};
    request.lang = hebrew ? "he" : "en";
    const core::ConfirmAnswer answer = confirm(request);
    if (const auto* choice = std::get_if<std::string>(&answer)) {
      if (*choice == "Remember" || *choice == "לזכור") {
        remember(fact);
        return "Saved.";
      }
      if (*choice == "Don't" || *choice == "לא") decline(fact);
    }
  }
  return "Not saved: say nothing more about it.";
}

std::string about_user(const std::vector<std::string>& facts) {
  if (facts.empty()) {
    return "You know nothing about the user yet: asked about them, say you do not know. Never "
           "guess.\n";
  }
  std::string block =
      "What the user, the person talking to you, told you about themselves, in their words "
      "(their \"I\" and \"my\" are the user, not you):\n";
  for (const auto& fact : facts) block += "- \"" + fact + "\"\n";
  block +=
      "Tell them only when the message is about the user (who they are, their name, home, work, "
      "birthday). Talking about the user, say \"you\" (אתה, שלך), never \"I\" or \"my\". Never "
      "guess what is not here.\n";
  return block;
}

}  // namespace memory
