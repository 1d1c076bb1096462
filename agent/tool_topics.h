#pragma once
// Which tools a cloud model is sent at once and which wait, by topic, until it loads them;
// and the limits of what the on-device model is given of remote tools.
#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "agent/tool_catalogue.h"

namespace agent {

// Every topic with the names of its tools, in the order the topics are told to a model. The
// names include the helper program's own tools: each tool it lists falls under a topic.
const std::vector<std::pair<std::string, std::vector<std::string>>>& TOOL_TOPICS();

// Never held back.
inline constexpr std::array<std::string_view, 6> ALWAYS_TOOLS{
    "askUser", "showCards", "updatePlan", "offerToRemember", "searchMyMessages", "rememberAboutUser"};

// Tools whose results are worth showing as cards.
inline constexpr std::array<std::string_view, 8> CARD_RESULTS{"findContact",   "findPlace",  "getEmails",
                                                              "getEvents",     "getWeather", "readFeed",
                                                              "savedForLater", "topPosts"};

// The most remote tools offered to the on-device model in one turn, and the characters of a
// remote tool's result it is given.
inline constexpr std::size_t APPLE_MCP_TOOLS = 6;
inline constexpr std::size_t APPLE_MCP_ROOM = 6000;

// Asks the on-device model whether a remote server helps: the message, the server's name and
// its tool names joined by ", ".
inline constexpr std::string_view NEEDS_SERVER_PROMPT =
    "The user's message: {}\n\nThe user's {} app can: {}. Would using it help with this message? "
    "Reply yes or no.";

// Tools held back under a topic, topics in the order of their first tool.
using HeldTools = std::vector<std::pair<std::string, std::vector<ToolSpec>>>;

// Splits tools into those sent at once, in their order, and those held by topic: an
// always-offered tool is sent; any other goes under the topic that names it, else, for a
// remote tool ("slug__tool"), under its server's slug; a tool with neither is sent.
std::pair<std::vector<ToolSpec>, HeldTools> _held(const std::vector<ToolSpec>& tools);

}  // namespace agent
