#include "vimbry/reply.h"

#include "base/text.h"
#include "vimbry/debug_log.h"
#include "vimbry/model.h"
#include "vimbry/output.h"
#include "vimbry/state.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

std::string assetLine(std::string_view id) {
  std::vector<std::string_view> pieces;
  auto mark = id.find('?');
  std::string_view first = id.substr(0, mark);
  if (!first.empty()) pieces.push_back(first);
  if (mark != std::string_view::npos && mark + 1 < id.size()) pieces.push_back(id.substr(mark + 1));
  if (pieces.empty()) return "  ";
  std::string line = "  " + base::text::replace_all(pieces[0], "com.apple.fm.language.", "");
  if (pieces.size() > 1) {
    std::string variant = base::text::replace_all(pieces[1], "variant=", "");
    if (!variant.empty()) line += "  (" + variant + ")";
  }
  return line;
}

void logTranscript(const fm::LanguageModelSession& session, std::size_t before) {
  fm::Transcript entries = session.transcript();
  std::string entry = "transcript:\n";
  for (std::size_t i = before; i < entries.size(); ++i) {
    const fm::TranscriptEntry& e = entries[i];
    entry += e.kind == fm::TranscriptEntry::Kind::response ? modelUsed(e.assetIDs) : e.rendering();
    entry += "\n";
  }
  debugLog(entry);
}

}  // namespace

std::string modelUsed(const std::vector<std::string>& assetIDs) {
  std::vector<std::string> lines;
  for (const auto& id : assetIDs) lines.push_back(assetLine(id));
  if (lines.empty()) lines.push_back("  Private Cloud Compute (it names no assets)");
  std::string text = "model:\n" + base::text::join(lines, "\n");
  if (!assetIDs.empty() && fm::osVersion().atLeast(27)) {
    text += "\n  variant " + model().variant().value_or("");
  }
  text += "\n  context window " + std::to_string(model().contextSize().value_or(4096)) +
          " tokens, guardrails permissiveContentTransformations";
  text += "\n  " + fm::osVersionString();
  return text;
}

std::string picturesMarkdown() {
  std::string markdown;
  for (const auto& url : pictures.get()) markdown += "\n\n![](" + url + ")";
  return markdown;
}

void reply(fm::LanguageModelSession& session, const fm::Prompt& prompt) {
  std::size_t before = session.transcript().size();
  try {
    if (process().commandLine.has("--stream")) {
      std::string last;
      session.streamResponse(prompt, steady(), [&](const std::string& snapshot) {
        last = snapshot;
        writeLine(snapshot);
      });
      std::string markdown = picturesMarkdown();
      if (!markdown.empty()) writeLine(last + markdown);
    } else {
      fm::Response response = session.respond(prompt, steady());
      writeOut(base::text::valid_utf8(response.content + picturesMarkdown()) + "\n");
    }
  } catch (...) {
    logTranscript(session, before);
    throw;
  }
  logTranscript(session, before);
}

}  // namespace vimbry
