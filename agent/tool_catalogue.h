#pragma once
// The tools the assistant runs itself, as the models are offered them. Each tool is built once,
// at its first use, and never changes: every turn and every thread shares the same objects, and
// only copies are ever altered (an offer's trimmed schemas, `replaces`).
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"

namespace agent {

// One model tool: {name, description, parameters}, keys in that order; `parameters` is a JSON
// schema object. A tool handed to the on-device model may carry a fourth key, `replaces`.
using ToolSpec = base::Json;

// An argument of `_tool`: its name and either the word "integer" or the text describing it.
using ToolArgument = std::pair<std::string_view, std::string_view>;
inline constexpr std::string_view INTEGER = "integer";

// A tool whose arguments are all required, in the order given: an "integer" argument is an
// integer described by its own name, any other a string described by the text given.
ToolSpec _tool(std::string_view name, std::string_view description,
               std::initializer_list<ToolArgument> arguments = {});

// Memory, people and saved items.
const ToolSpec& MEMORY_TOOL();                    // searchMyMessages
const ToolSpec& PROMISES_TOOL();                  // findPromises
const ToolSpec& THREADS_TOOL();                   // findOpenChats
const ToolSpec& PERSON_TOOL();                    // aboutPerson
const ToolSpec& NOTIFICATIONS_TOOL();             // readNotifications
const ToolSpec& REMEMBER_TOOL();                  // rememberAboutUser
const ToolSpec& LEARN_TOOL();                     // offerToRemember
const ToolSpec& FORGET_TOOL();                    // forgetAboutUser
const ToolSpec& PAST_CHATS_TOOL();                // searchPastChats
const ToolSpec& CATCH_UP_TOOL();                  // catchUp
const std::vector<ToolSpec>& READ_LATER_TOOLS();  // saveForLater, savedForLater

// Day and time.
const ToolSpec& DAY_TOOL();           // myDay
const ToolSpec& TIME_TOOL();          // timeReport
const ToolSpec& LIVE_MEETING_TOOL();  // liveMeeting

// Screen, browsers, feeds, calls and mail.
const std::vector<ToolSpec>& SCREEN_TOOLS();  // readScreen, lookAtScreen
const ToolSpec& FEED_TOOL();                  // readFeed
const ToolSpec& TOP_POSTS_TOOL();             // topPosts
const ToolSpec& TABS_TOOL();                  // openTabs
const ToolSpec& HISTORY_TOOL();               // browserHistory
const ToolSpec& CALLS_TOOL();                 // recentCalls
const std::vector<ToolSpec>& INBOX_TOOLS();   // triageInbox, manageEmails

// Conversation tools; showCards is CARDS_TOOL (cards.h), the one definition of a card.
const ToolSpec& ASK_TOOL();         // askUser
const ToolSpec& PLAN_TOOL();        // updatePlan
const ToolSpec& RUN_PYTHON_TOOL();  // runPython
const ToolSpec& DOC_TOOL();         // makeDocument

// Calendar, tasks, goals and the action log.
const std::vector<ToolSpec>& MEETING_TOOLS();  // findFreeTime, sendInvite
const std::vector<ToolSpec>& TASK_TOOLS();     // scheduleTask .. pauseTask
const std::vector<ToolSpec>& GOAL_TOOLS();     // startGoal, updateGoal
const std::vector<ToolSpec>& ACTION_TOOLS();   // listMyActions, undoAction

// Other applications, the user's own browser, the automation browser, files, Mail and Notes.
const std::vector<ToolSpec>& CONTROL_TOOLS();   // seeApp, useApp
const std::vector<ToolSpec>& TARGET_TOOLS();    // appWindows, selectAppWindow
const std::vector<ToolSpec>& PAGE_TOOLS();      // pageOpen, pageRead, pageAct
const std::vector<ToolSpec>& BROWSER_TOOLS();   // the 11 browser… tools
const std::vector<ToolSpec>& WORKFLOW_TOOLS();  // the 11 file, Mail and Notes tools

// A copy of a tool whose schema keeps only its required properties (every other key of the
// schema as it was); a tool without a schema comes back as it is.
ToolSpec _required_only(const ToolSpec& tool);

// A copy of a remote tool marked to stand in for the on-device model's own web search.
ToolSpec replacing_web(const ToolSpec& tool);

}  // namespace agent
