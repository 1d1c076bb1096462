#pragma once
// The tools a chat turn offers its model, chosen afresh for every turn. A cloud model gets the
// long list with whole topics held back behind one tool, loadTools, which it calls to get them;
// the on-device model gets a short list picked by the words of the message, since the helper
// runs its own tools.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "agent/mcp.h"
#include "agent/tool_catalogue.h"
#include "agent/tool_topics.h"
#include "agent/tool_types.h"
#include "base/json.h"

namespace base {
class Event;
}

namespace agent {

// A handler of the turn's table: the call's arguments and its status callback to the result.
using Handler = std::function<ToolResult(const base::Json& arguments, const Status& status)>;
// Makes the handler that runs one listed remote tool, by its name in the chat.
using RemoteRunner = std::function<Handler(const std::string& name, const mcp::RunEntry& entry)>;

// The remote servers not listed yet, by slug, in settings order.
using LazyServers = std::vector<std::pair<std::string, mcp::Server>>;

// The loadTools tool definition: its description names every held topic and lazy server with
// their tools.
ToolSpec _load_tool(const HeldTools& held, const LazyServers& lazy = {});

// One turn's tools: the list the model reads at each round, the topics held back, the servers
// not listed yet and the handler table. loadTools changes them from a tool thread while other
// tools of its round look up their handlers, so every part is read and changed under one lock
// (the list keeps its own).
class TurnTools : public std::enable_shared_from_this<TurnTools> {
 public:
  // hebrew: the status lines of loading are in Hebrew. remote: the runner of listed remote tools.
  TurnTools(bool hebrew, RemoteRunner remote);

  const std::shared_ptr<ToolList>& list() const { return list_; }
  void add_handler(const std::string& name, Handler handler);
  // The handler of the name, copied out so that it runs without the lock; none when absent.
  std::optional<Handler> handler(const std::string& name) const;
  // Registers the runners of listed remote tools.
  void add_remote(const std::map<std::string, mcp::RunEntry>& run);

  // The topics and servers left to load.
  void hold(HeldTools held, LazyServers lazy);
  HeldTools held() const;
  LazyServers lazy() const;

  // The loadTools handler, for topics named by a comma-separated text.
  ToolResult load(const std::string& topics, const Status& status);

 private:
  const bool hebrew_;
  const RemoteRunner remote_;
  const std::shared_ptr<ToolList> list_ = std::make_shared<ToolList>();
  mutable std::mutex mu_;
  HeldTools held_;                         // guarded by mu_
  LazyServers lazy_;                       // guarded by mu_
  std::map<std::string, Handler> handlers_;  // guarded by mu_
};

// What the offer is made from.
struct OfferAsked {
  base::Json config;                // the settings: vendor, mcp_servers
  std::string message;              // as the user typed it
  std::string previous;             // the chat's previous user message; empty for a new chat
  bool attended = false;            // someone can be asked
  bool uses_apps = false;           // the turn may use applications
  bool recording = false;           // a meeting is being recorded
  std::set<std::string> off;        // the chat's sources turned off ("mcp:<url>", "skill:<name>")
  bool about_task = false;          // the chat is a scheduled task's page
  bool task_asks = false;           // that task waits for the user's answer to its question
  bool workflow_used = false;       // the chat has run a file, Mail or Notes tool before
  bool browser_open = false;        // the chat's automation browser session has a browser open
  bool target_bound = false;        // the chat's app control has a bound target window
  std::shared_ptr<base::Event> cancel;  // Esc, for listing remote servers
  RemoteRunner remote;              // the runner of listed remote tools
};

struct Offered {
  std::shared_ptr<TurnTools> tools;
  std::string note;         // for the instructions: the remote servers that could not be listed
  bool scheduling = false;  // an on-device turn offered the scheduling tools for its words
};

// The turn's tools for the vendor of the settings, with the handlers of skills, remote tools and
// (for a cloud vendor) loadTools in its table.
Offered offer_tools(const OfferAsked& asked);

}  // namespace agent
