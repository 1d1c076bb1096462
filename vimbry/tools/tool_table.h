#pragma once
// The table of the program's tools, made once at start before any flag is read. Each tool
// module hands over its tools and, when it keeps a value for one message, how to put it back;
// modules may be listed in any order, since one list of names fixes the order of the tool list.
#include <array>
#include <functional>
#include <string_view>
#include <vector>

#include "vimbry/tools.h"

namespace vimbry::tools {

// The tools offered to the model, in the order of the tool list.
inline constexpr std::array<std::string_view, 33> listedOrder{
    "searchWeb",   "readWikipedia", "getWeather",   "getMyLocation", "findPlace",
    "findImage",   "getEvents",     "createEvent",  "changeEvent",   "getEmails",
    "sendEmail",   "findContact",   "reminders",    "setTimer",      "call",
    "getDirections", "getClipboardHistory", "recentFiles", "searchNotes", "findPhotos",
    "shellHistory", "gitActivity",  "deviceState",  "getChats",      "sendMessage",
    "findFiles",   "getQuote",      "runShortcut",  "readPage",      "openWebsite",
    "openApp",     "listOpenApps",  "doOnMac"};

// The tools only the main program runs, by name.
inline constexpr std::array<std::string_view, 3> hiddenOrder{"eventsJSON", "deleteEvent", "sendInvite"};

struct ToolModule {
  std::string_view name;                  // names the module in a build fault
  std::function<Tools()> make;            // its tools, made once
  std::function<void()> eachMessage = {}; // puts its per-message values back, when it has any
};

// Makes every module's tools, registers their resets with onEachMessage in module order, and
// sets allTools and hiddenTools in the order above; a name no module made is left out. A tool
// named in neither list, or a name made twice, is a fault of the build: std::logic_error.
void makeTools(const std::vector<ToolModule>& modules);

// The modules the shipping program is built with.
const std::vector<ToolModule>& programModules();

}  // namespace vimbry::tools
