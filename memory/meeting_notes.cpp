#include "memory/meeting_notes.h"

#include <algorithm>

#include "agent/gateway.h"
#include "base/text.h"
#include "core/layout.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "memory/meeting_files.h"

namespace memory::meetings {
namespace {

namespace text = base::text;

std::string with_language(std::string_view prompt, const std::string& language) {
  std::string out(prompt);
  out.replace(out.find("{}"), 2, language);
  return out;
}

std::string vendor_of(const base::Json& config) { return core::setting_text(config, "vendor"); }

// The piece size for reading a whole text, and for a prompt sent with its text.
std::size_t reading_size(const base::Json& config) {
  return agent::size_for(agent::READ_CHUNK, vendor_of(config)).value_or(MEETING_CHUNK);
}
std::size_t prompt_size(const base::Json& config) {
  return agent::size_for(agent::CHUNK, vendor_of(config)).value_or(MEETING_CHUNK);
}

std::string ask(const Revise& revise, const std::string& piece, const base::Json& config,
                const std::string& api_key, std::string prompt, OnText on_text = {}) {
  core::ReviseCall call;
  call.prompt = std::move(prompt);
  call.timeout = MEETING_TIMEOUT;
  call.on_text = std::move(on_text);
  return revise(piece, config, api_key, call);
}

// A piece's answer that says the piece does not answer the question.
bool says_nothing(std::string_view answer) {
  const std::string kept = text::strip_chars(answer, " \t\r\n.");
  return kept.empty() || kept == "-";
}

std::string earlier(const std::vector<QA>& history) {
  if (history.empty()) return "";
  std::string out = "Earlier in this conversation:\n";
  for (std::size_t i = history.size() > 3 ? history.size() - 3 : 0; i < history.size(); ++i)
    out += "Q: " + history[i].first + "\nA: " + history[i].second + "\n";
  return out + "\n";
}

}  // namespace

std::string meeting_notes(const std::string& transcript, const base::Json& config,
                          const std::string& api_key, const Progress& progress,
                          const OnText& on_text, const Revise& revise) {
  std::string current = without_stamps(transcript);
  const std::string language = core::_language(current);
  std::size_t size = reading_size(config);
  for (;;) {
    try {
      while (text::length(current) > size) {
        const std::vector<std::string> pieces = core::_chunks(current, size);
        std::vector<std::string> points;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
          progress(static_cast<int>(i + 1), static_cast<int>(pieces.size()));
          points.push_back(ask(revise, pieces[i], config, api_key,
                               with_language(MEETING_POINTS_PROMPT, language)));
        }
        std::string joined = text::join(points, "\n");
        // Points as long as their text would never bring it within one call.
        if (text::length(joined) >= text::length(current)) break;
        current = std::move(joined);
      }
      progress(0, 0);
      return ask(revise, current, config, api_key, with_language(MEETING_NOTES_PROMPT, language),
                 on_text);
    } catch (const std::exception& e) {
      if (std::string_view(e.what()).find(CONTEXT_FULL) == std::string_view::npos || size < 1000)
        throw;
      size = std::min(size, text::length(current)) / 2 + 1;
    }
  }
}

std::optional<std::string> meeting_answer(const std::string& transcript,
                                          const std::string& question,
                                          const std::vector<QA>& history,
                                          const base::Json& config, const std::string& api_key,
                                          const OnText& on_text, const Revise& revise) {
  const std::string language = core::_language(question);
  const std::string prompt = with_language(MEETING_ASK_PROMPT, language) + earlier(history) +
                             "Question: " + question + "\n\nTranscript:\n";
  const std::size_t room = prompt_size(config);
  const std::size_t used = text::length(prompt);
  const std::size_t size = std::max<std::size_t>(1000, room > used ? room - used : 0);
  const std::vector<std::string> pieces = core::_chunks(transcript, size);
  OnText streamed;
  if (pieces.size() == 1 && on_text) {
    streamed = [&on_text](const std::string& so_far) {
      if (!says_nothing(so_far)) on_text(so_far);
    };
  }
  std::vector<std::string> answers;
  for (const auto& piece : pieces) {
    std::string answer = ask(revise, piece, config, api_key, prompt, streamed);
    if (!says_nothing(answer)) answers.push_back(std::move(answer));
  }
  if (answers.empty()) return std::nullopt;
  if (answers.size() == 1) return answers.front();
  return ask(revise, text::join(answers, "\n\n"), config, api_key,
             with_language(MEETING_MERGE_PROMPT, language) + "Question: " + question +
                 "\n\nAnswers:\n",
             on_text);
}

std::pair<std::string, std::string> translate_summary(const std::string& notes,
                                                      const base::Json& config,
                                                      const std::string& api_key,
                                                      const OnText& on_text,
                                                      const Revise& revise) {
  const std::string target = core::_language(notes) == "Hebrew" ? "English" : "Hebrew";
  const std::string prompt = with_language(MEETING_TRANSLATE_PROMPT, target);
  std::string done;
  for (const auto& piece : core::_chunks(notes, prompt_size(config))) {
    OnText growing;
    if (on_text) {
      growing = [&](const std::string& so_far) { on_text(done + core::keep_layout(piece, so_far)); };
    }
    done += core::keep_layout(piece, ask(revise, piece, config, api_key, prompt, growing));
  }
  return {target, done};
}

}  // namespace memory::meetings
