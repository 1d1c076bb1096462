#include "agent/tool_topics.h"

#include <algorithm>
#include <unordered_map>

namespace agent {
namespace {

std::vector<std::string> names_of(const std::vector<ToolSpec>& tools) {
  std::vector<std::string> names;
  for (const ToolSpec& tool : tools) names.push_back(tool["name"].get<std::string>());
  return names;
}

// The topic that names a tool, or none.
const std::string* topic_naming(const std::string& tool) {
  static const std::unordered_map<std::string, std::string> topic_of = [] {
    std::unordered_map<std::string, std::string> map;
    for (const auto& [topic, names] : TOOL_TOPICS())
      for (const std::string& name : names) map.emplace(name, topic);
    return map;
  }();
  const auto found = topic_of.find(tool);
  return found == topic_of.end() ? nullptr : &found->second;
}

}  // namespace

const std::vector<std::pair<std::string, std::vector<std::string>>>& TOOL_TOPICS() {
  static const std::vector<std::pair<std::string, std::vector<std::string>>> topics = [] {
    std::vector<std::string> browser = {"pageOpen", "pageRead", "pageAct"};
    for (std::string& name : names_of(BROWSER_TOOLS())) browser.push_back(std::move(name));
    return std::vector<std::pair<std::string, std::vector<std::string>>>{
        {"memory",
         {"findPromises", "findOpenChats", "aboutPerson", "readNotifications", "forgetAboutUser",
          "searchPastChats", "listMyActions", "undoAction", "catchUp", "saveForLater", "savedForLater",
          "timeReport", "myDay"}},
        {"web",
         {"searchWeb", "readWikipedia", "readPage", "openWebsite", "findImage", "getQuote", "readFeed",
          "topPosts"}},
        {"browser", browser},
        {"files", {"listFiles", "readFile", "fileOperations", "openFile", "exportDocument"}},
        {"notes", {"notesFolders", "createNote"}},
        {"places", {"getWeather", "getMyLocation", "findPlace", "getDirections"}},
        {"calendar",
         {"getEvents", "createEvent", "changeEvent", "reminders", "setTimer", "findFreeTime", "sendInvite"}},
        {"communication",
         {"getEmails", "sendEmail", "prepareEmail", "mailAccounts", "mailAttachments", "saveMailAttachment",
          "findContact", "call", "getChats", "sendMessage", "triageInbox", "manageEmails", "recentCalls"}},
        {"computer", {"readScreen",          "lookAtScreen", "seeApp",       "useApp",       "appWindows",
                      "selectAppWindow",     "openApp",      "listOpenApps", "doOnMac",      "runShortcut",
                      "getClipboardHistory", "findFiles",    "runPython",    "makeDocument", "openTabs",
                      "browserHistory",      "recentFiles",  "searchNotes",  "findPhotos",   "shellHistory",
                      "gitActivity",         "deviceState"}},
        {"tasks",
         {"scheduleTask", "listTasks", "cancelTask", "changeTask", "pauseTask", "startGoal", "updateGoal"}},
    };
  }();
  return topics;
}

std::pair<std::vector<ToolSpec>, HeldTools> _held(const std::vector<ToolSpec>& tools) {
  std::vector<ToolSpec> sent;
  HeldTools held;
  for (const ToolSpec& tool : tools) {
    const std::string name = tool.value("name", "");
    std::string topic;
    if (std::find(ALWAYS_TOOLS.begin(), ALWAYS_TOOLS.end(), name) == ALWAYS_TOOLS.end()) {
      if (const std::string* named = topic_naming(name))
        topic = *named;
      else if (const std::size_t slug_end = name.find("__"); slug_end != std::string::npos)
        topic = name.substr(0, slug_end);
    }
    if (topic.empty()) {
      sent.push_back(tool);
      continue;
    }
    auto place =
        std::find_if(held.begin(), held.end(), [&](const auto& entry) { return entry.first == topic; });
    if (place == held.end()) place = held.insert(held.end(), {topic, {}});
    place->second.push_back(tool);
  }
  return {std::move(sent), std::move(held)};
}

}  // namespace agent
