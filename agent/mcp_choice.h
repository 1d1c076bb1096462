#pragma once
// Which of the user's remote tool servers a chat message needs. Listing a server costs a round
// trip or a process start, so only the servers a message names are listed at once; for a cloud
// model the others wait, lazy, until it loads them; the on-device model, whose window is small,
// gets at most a handful of remote tools, ranked by the words of the message.
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agent/gateway.h"
#include "agent/mcp.h"
#include "agent/tool_catalogue.h"
#include "base/json.h"

namespace base {
class Event;
}

namespace agent {

// The lower-cased word tokens (runs of letters, digits and underscore) of a text.
std::set<std::string> word_tokens(const std::string& text);
// The tokens of at least 3 characters, made singular.
std::set<std::string> word_set(const std::set<std::string>& tokens);
// The words of a tool's or server's name: each run of an optional capital and two or more small
// letters or digits, with "_" read as a space, lower-cased and made singular.
std::vector<std::string> name_words(const std::string& name);

// Whether the server is a built-in one whose business words (MCP_WORDS) the message holds.
bool names_business(const std::string& url, const std::string& message);

// The chat's servers: the settings' `mcp_servers` without those turned off in the chat (a
// source "mcp:" followed by the server's address).
std::vector<mcp::Server> chat_servers(const base::Json& config, const std::set<std::string>& off);

// The servers to list for this message, in the order given: those it names by slug or name,
// the built-in ones whose business words it holds, and, for the on-device model, those never
// listed or whose kept tool names share a word with it.
std::vector<mcp::Server> _mcp_now(const std::vector<mcp::Server>& servers, const std::string& message,
                                  const std::string& previous, bool cloud);

// The server names (each given with its tools' own names) the on-device model says the message
// needs, asking about all of them at once, each within `limit` seconds. A run that cannot be
// made, fails or is too slow counts as yes.
std::set<std::string> _needs_servers(const std::string& message,
                                     const std::map<std::string, std::vector<std::string>>& servers,
                                     double limit = LLM_TIMEOUT);

// At most APPLE_MCP_TOOLS of the offered remote tools for the on-device model, optional
// arguments removed.
std::vector<ToolSpec> _apple_mcp(const std::vector<ToolSpec>& offered, const std::string& message,
                                 const std::string& previous = "");

// The on-device model's remote tools out of those listed: _apple_mcp's pick, where a built-in
// server's tools stand in for its own web search when the message holds the server's business
// words.
std::vector<ToolSpec> apple_remote_tools(const mcp::Offer& listed, const std::string& message,
                                         const std::string& previous);

// What the servers of one message gave.
struct McpForMessage {
  std::vector<mcp::Server> now;                           // listed now, in settings order
  std::vector<std::pair<std::string, mcp::Server>> lazy;  // slug -> server, cloud models only
  mcp::Offer listed;                                      // the tools of the servers listed now
  std::string note;                                       // for the instructions; empty when none failed
};

// Lists the servers this message names on a thread of its own (Esc gives no tools), logging
// each one that failed.
McpForMessage mcp_for_message(const std::vector<mcp::Server>& servers, const std::string& message,
                              const std::string& previous, bool cloud,
                              const std::shared_ptr<base::Event>& cancel);

// Lists the servers, writing each one that failed to the log and the debug log.
mcp::Offer list_servers(const std::vector<mcp::Server>& servers);

}  // namespace agent
