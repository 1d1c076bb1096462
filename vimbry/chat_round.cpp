#include "vimbry/chat_round.h"

#include <algorithm>
#include <exception>
#include <set>

#include "platform/vision/vision.h"
#include "vimbry/chat_request.h"
#include "vimbry/debug_log.h"
#include "vimbry/fallbacks.h"
#include "vimbry/output.h"
#include "vimbry/prompt.h"
#include "vimbry/remote_tools.h"
#include "vimbry/shortcuts.h"
#include "vimbry/state.h"
#include "vimbry/tool_choice.h"
#include "vimbry/tool_text.h"

namespace vimbry {

namespace fm = platform::fm;

namespace {

Tools firstOfEachName(const Tools& tools) {
  Tools kept;
  std::set<std::string> seen;
  for (const auto& tool : tools) {
    if (seen.insert(tool->name()).second) kept.push_back(tool);
  }
  return kept;
}

void removeNamed(Tools& tools, std::initializer_list<std::string_view> names) {
  std::erase_if(tools, [&](const auto& tool) {
    return std::find(names.begin(), names.end(), tool->name()) != names.end();
  });
}

Tools offeredTools(const Chat& chat, const std::string& choiceText, const std::string& typedWords) {
  Tools tools = toolsFor(choiceText);
  if (tools.empty() && !smallTalk(typedWords)) tools = firstOfEachName(neededTools(choiceText));
  if (chat.image) {
    removeNamed(tools, {"findImage"});
    if (fm::osVersion().atLeast(27)) tools.push_back(std::make_shared<platform::vision::OCRTool>(*chat.image));
  }
  for (const auto& tool_spec : chat.remote) {
    try {
      tools.push_back(std::make_shared<RemoteTool>(tool_spec));
    } catch (const std::exception& e) {
      debugLog("MCP tool " + tool_spec.name + " left out: " + e.what());
    }
  }
  // The specs decide, built or not: a server standing in for the web replaces the web tools.
  bool replacesWeb = std::any_of(chat.remote.begin(), chat.remote.end(),
                                 [](const RemoteSpec& s) { return s.replaces == "web"; });
  if (replacesWeb) removeNamed(tools, {"searchWeb", "readWikipedia"});
  return tools;
}

std::string namesLine(const Tools& tools) {
  std::vector<std::string> names;
  for (const auto& tool : tools) names.push_back(tool->name());
  return "tools offered: " + quotedList(names);
}

void answerChat(std::string_view bytes) {
  Chat chat = Chat::decode(bytes);
  inHebrew = chat.message.find("Answer in Hebrew.") != std::string::npos;
  const std::string typedWords = typed(chat.message);
  const std::string choiceText = typedWords + "\n" + chat.previousMessage();
  Tools tools = offeredTools(chat, choiceText, typedWords);
  debugLog(namesLine(tools));

  std::string promptText = chat.message;
  if (shortcutAnswered({chat, typedWords, tools}, promptText)) return;

  userMessage.set(chat.message);
  chatImage.set(chat.image);
  fm::Prompt prompt{promptText};
  if (chat.image) {
    if (!fm::osVersion().atLeast(27)) fail("Apple's model reads pictures from macOS 27 on", 2);
    prompt.text += "\n" + say("(The user's picture is attached: look at it, do not search for one.)",
                              "(התמונה של המשתמש מצורפת: הסתכל עליה, אל תחפש תמונה.)");
    prompt.image = chat.image;
  }
  onDevice({chat, tools, prompt, promptText});
}

}  // namespace

void answer(std::string_view request) {
  if (!process().commandLine.has("--chat")) {
    answerPrompt(request);
    return;
  }
  answerChat(request);
}

}  // namespace vimbry
