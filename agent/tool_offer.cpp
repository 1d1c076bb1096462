#include "agent/tool_offer.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

#include "agent/apple_helper.h"
#include "agent/cards.h"
#include "agent/json_text.h"
#include "agent/mcp_choice.h"
#include "agent/python_sandbox.h"
#include "agent/skills.h"
#include "agent/tool_patterns.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/text_helpers.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;
using core::Op;

constexpr std::string_view LOAD_SAID =
    "Load the tools of one or more topics, to call them after: only those the user's request needs; "
    "the tools you have already need no loading. Never tell the user you cannot reach something these "
    "topics' tools can (their mail, calendar, screen, apps): load the topic and use it. Topics, with "
    "their tools: ";

std::string name_of(const ToolSpec& tool) { return tool.value("name", ""); }

const ToolSpec& named(const std::vector<ToolSpec>& group, std::string_view name) {
  return *std::find_if(group.begin(), group.end(), [&](const ToolSpec& tool) { return name_of(tool) == name; });
}

void append(std::vector<ToolSpec>& tools, const std::vector<ToolSpec>& group) {
  tools.insert(tools.end(), group.begin(), group.end());
}

template <class Entries>
auto entry_named(Entries& entries, const std::string& name) {
  return std::find_if(entries.begin(), entries.end(), [&](const auto& entry) { return entry.first == name; });
}

// The installed skills the chat has not turned off: their tools, with handlers.
void offer_skills(std::vector<ToolSpec>& tools, TurnTools& turn, const std::set<std::string>& off) {
  std::vector<std::string> names;
  for (const skills::Skill& skill : skills::listed())
    if (!off.count("skill:" + skill.name)) names.push_back(skill.name);
  const std::vector<Json> offered = skills::tools(names);
  if (offered.empty()) return;
  append(tools, offered);
  turn.add_handler("useSkill", [](const Json& arguments, const Status&) {
    return ToolResult(skills::use(string_at(arguments, "name")));
  });
  turn.add_handler("readSkillFile", [](const Json& arguments, const Status&) {
    return ToolResult(skills::read(string_at(arguments, "name"), string_at(arguments, "path")));
  });
}

McpForMessage offer_remote(const OfferAsked& asked, TurnTools& turn, bool cloud) {
  McpForMessage mcp = mcp_for_message(chat_servers(asked.config, asked.off), asked.message, asked.previous,
                                      cloud, asked.cancel);
  turn.add_remote(mcp.listed.run);
  return mcp;
}

std::vector<ToolSpec> cloud_catalogue(const OfferAsked& asked) {
  core::Backend& backend = core::backend();
  const bool attended = asked.attended;
  std::vector<ToolSpec> tools = {MEMORY_TOOL(),      PROMISES_TOOL(), THREADS_TOOL(),    PERSON_TOOL(),
                                 NOTIFICATIONS_TOOL(), REMEMBER_TOOL(), FORGET_TOOL(),   PAST_CHATS_TOOL(),
                                 PLAN_TOOL(),        CATCH_UP_TOOL(), TIME_TOOL(),       DAY_TOOL()};
  append(tools, READ_LATER_TOOLS());
  append(tools, ACTION_TOOLS());

  if (attended) tools.push_back(LEARN_TOOL());
  tools.push_back(named(MEETING_TOOLS(), "findFreeTime"));
  if (attended) tools.push_back(named(MEETING_TOOLS(), "sendInvite"));
  tools.push_back(DOC_TOOL());
  if (attended) append(tools, GOAL_TOOLS());
  if (python_offered_without_waiting()) tools.push_back(RUN_PYTHON_TOOL());
  tools.push_back(CARDS_TOOL());

  if (backend.offers(Op::read_screen)) {
    tools.push_back(named(SCREEN_TOOLS(), "readScreen"));
    if (backend.chat_data().can_see_screen()) tools.push_back(named(SCREEN_TOOLS(), "lookAtScreen"));
  }
  if (backend.offers(Op::read_feed)) {
    tools.push_back(FEED_TOOL());
    tools.push_back(TOP_POSTS_TOOL());
  }
  if (backend.offers(Op::open_tabs)) tools.push_back(TABS_TOOL());
  if (backend.offers(Op::browser_history)) tools.push_back(HISTORY_TOOL());
  if (backend.offers(Op::recent_calls)) tools.push_back(CALLS_TOOL());
  if (attended && backend.offers(Op::manage_mail)) append(tools, INBOX_TOOLS());
  if (asked.recording) tools.push_back(LIVE_MEETING_TOOL());
  if (asked.uses_apps && backend.offers(Op::use_app)) append(tools, CONTROL_TOOLS());
  if (asked.uses_apps && backend.offers(Op::app_control)) append(tools, TARGET_TOOLS());
  if (attended && backend.offers(Op::notify)) append(tools, TASK_TOOLS());
  if (attended) tools.push_back(ASK_TOOL());

  append(tools, apple_tools());

  if (GIT_ASKED().contains(asked.message) && !PROMISED_WORDS().contains(asked.message))
    std::erase_if(tools, [](const ToolSpec& tool) { return name_of(tool) == "findPromises"; });

  if (attended) {
    append(tools, WORKFLOW_TOOLS());
    if (backend.offers(Op::page_open)) append(tools, PAGE_TOOLS());
    append(tools, BROWSER_TOOLS());
  }
  return tools;
}

Offered cloud_offer(const OfferAsked& asked, const std::shared_ptr<TurnTools>& turn) {
  std::vector<ToolSpec> tools = cloud_catalogue(asked);
  offer_skills(tools, *turn, asked.off);
  McpForMessage mcp = offer_remote(asked, *turn, true);
  append(tools, mcp.listed.specs);

  auto split = _held(tools);
  std::vector<ToolSpec>& sent = split.first;
  HeldTools& held = split.second;
  const auto send_held = [&](const std::string& topic) {
    const auto found = entry_named(held, topic);
    if (found == held.end()) return;
    append(sent, found->second);
    held.erase(found);
  };
  AskedIn in_message(asked.message);
  for (const TopicWords& topic : TOPIC_WORDS())
    if (entry_named(held, topic.topic) != held.end() && in_message(topic)) send_held(topic.topic);
  for (const mcp::Server& server : mcp.now) send_held(mcp::slug(server.name));

  if (!held.empty() || !mcp.lazy.empty()) sent.push_back(_load_tool(held, mcp.lazy));
  for (ToolSpec& tool : sent) turn->list()->add(std::move(tool));
  turn->hold(std::move(held), std::move(mcp.lazy));
  std::weak_ptr<TurnTools> weak = turn;
  turn->add_handler("loadTools", [weak](const Json& arguments, const Status& status) {
    const auto tools_of_turn = weak.lock();
    if (!tools_of_turn) return ToolResult("Failed: the turn is over");
    return tools_of_turn->load(string_at(arguments, "topics"), status);
  });
  return {turn, std::move(mcp.note), false};
}

Offered apple_offer(const OfferAsked& asked, const std::shared_ptr<TurnTools>& turn) {
  core::Backend& backend = core::backend();
  const bool attended = asked.attended;
  const std::string both = asked.message + "\n" + asked.previous;
  AskedIn in_message(asked.message);
  AskedIn in_both(both);
  bool scheduling = false;
  std::vector<ToolSpec> tools = {REMEMBER_TOOL(), FORGET_TOOL()};
  const auto add_named = [&](const std::vector<ToolSpec>& group, std::initializer_list<std::string_view> names) {
    for (std::string_view name : names) tools.push_back(named(group, name));
  };

  if (asked.about_task && attended) {
    if (asked.task_asks) {
      add_named(TASK_TOOLS(), {"cancelTask", "pauseTask"});
      add_named(GOAL_TOOLS(), {"updateGoal"});
    } else {
      add_named(TASK_TOOLS(), {"cancelTask", "changeTask", "pauseTask"});
    }
  } else if (attended && backend.offers(Op::notify) &&
             (in_message(TASK_ASKED()) ||
              (TASK_ASKED().contains(asked.previous) && text::split_ws(asked.message).size() <= 6))) {
    append(tools, TASK_TOOLS());
    scheduling = true;
  } else if (backend.offers(Op::read_feed) && in_both(FEED_ASKED())) {
    tools.push_back(FEED_TOOL());
    tools.push_back(TOP_POSTS_TOOL());
  }

  if (in_both(CATCH_UP_ASKED())) tools.push_back(CATCH_UP_TOOL());
  if (in_both(READ_LATER_ASKED())) append(tools, READ_LATER_TOOLS());
  if (in_both(TIME_ASKED())) tools.push_back(TIME_TOOL());
  if (in_both(DAY_ASKED())) tools.push_back(DAY_TOOL());
  if (backend.offers(Op::open_tabs) && in_both(TABS_ASKED())) tools.push_back(TABS_TOOL());
  if (backend.offers(Op::browser_history) && in_both(HISTORY_ASKED())) tools.push_back(HISTORY_TOOL());
  if (attended && backend.offers(Op::manage_mail) && in_both(INBOX_ASKED())) append(tools, INBOX_TOOLS());
  if (asked.recording) tools.push_back(LIVE_MEETING_TOOL());

  if (attended) {
    if (asked.workflow_used || in_both(WORKFLOW_ASKED())) append(tools, WORKFLOW_TOOLS());
    if (asked.browser_open || in_both(BROWSER_ASKED())) {
      if (backend.offers(Op::page_open)) append(tools, PAGE_TOOLS());
      append(tools, BROWSER_TOOLS());
    }
    if ((backend.offers(Op::app_control) && (in_both(CONTROL_ASKED()) || in_both(MAC_ASKED()))) ||
        asked.target_bound) {
      append(tools, CONTROL_TOOLS());
      append(tools, TARGET_TOOLS());
    }
  }

  offer_skills(tools, *turn, asked.off);
  McpForMessage mcp = offer_remote(asked, *turn, false);
  append(tools, apple_remote_tools(mcp.listed, asked.message, asked.previous));
  if (attended) tools.push_back(ASK_TOOL());

  for (ToolSpec& tool : tools) turn->list()->add(std::move(tool));
  return {turn, std::move(mcp.note), scheduling};
}

}  // namespace

ToolSpec _load_tool(const HeldTools& held, const LazyServers& lazy) {
  std::vector<std::string> entries;
  for (const auto& [topic, tools] : held) {
    std::vector<std::string> names;
    for (const ToolSpec& tool : tools) {
      const std::string name = name_of(tool);
      const std::size_t slug_end = name.find("__");
      names.push_back(slug_end == std::string::npos ? name : name.substr(slug_end + 2));
    }
    entries.push_back(topic + " (" + text::join(names, ", ") + ")");
  }
  for (const auto& [topic, server] : lazy) {
    std::vector<std::string> names = mcp::known(server.url);
    if (names.empty()) names.push_back("the " + server.name + " MCP server's");
    entries.push_back(topic + " (" + text::join(names, ", ") + ")");
  }
  const std::string description = std::string(LOAD_SAID) + text::join(entries, "; ");
  return _tool("loadTools", description, {{"topics", "the topics' names, comma separated"}});
}

TurnTools::TurnTools(bool hebrew, RemoteRunner remote) : hebrew_(hebrew), remote_(std::move(remote)) {}

void TurnTools::add_handler(const std::string& name, Handler handler) {
  std::lock_guard lock(mu_);
  handlers_[name] = std::move(handler);
}

std::optional<Handler> TurnTools::handler(const std::string& name) const {
  std::lock_guard lock(mu_);
  const auto found = handlers_.find(name);
  if (found == handlers_.end()) return std::nullopt;
  return found->second;
}

void TurnTools::add_remote(const std::map<std::string, mcp::RunEntry>& run) {
  if (run.empty()) return;
  if (!remote_) throw std::logic_error("remote tools were listed for a turn without their runner");
  std::lock_guard lock(mu_);
  for (const auto& [name, entry] : run) handlers_[name] = remote_(name, entry);
}

void TurnTools::hold(HeldTools held, LazyServers lazy) {
  std::lock_guard lock(mu_);
  held_ = std::move(held);
  lazy_ = std::move(lazy);
}

HeldTools TurnTools::held() const {
  std::lock_guard lock(mu_);
  return held_;
}

LazyServers TurnTools::lazy() const {
  std::lock_guard lock(mu_);
  return lazy_;
}

ToolResult TurnTools::load(const std::string& topics, const Status& status) {
  std::vector<std::string> named_topics;
  for (const std::string& part : text::split(topics, ",")) {
    const std::string topic = text::strip(part);
    if (!topic.empty() && std::find(named_topics.begin(), named_topics.end(), topic) == named_topics.end())
      named_topics.push_back(topic);
  }

  // Everything named is claimed at once, so a second loadTools of the same round finds it gone
  // rather than loading it twice; servers are listed after, without the lock.
  std::vector<ToolSpec> taken;
  std::vector<mcp::Server> servers;
  {
    std::lock_guard lock(mu_);
    for (const std::string& topic : named_topics) {
      const auto found = entry_named(held_, topic);
      if (found == held_.end()) continue;
      append(taken, found->second);
      held_.erase(found);
    }
    for (const std::string& topic : named_topics) {
      const auto found = entry_named(lazy_, topic);
      if (found == lazy_.end()) continue;
      servers.push_back(found->second);
      lazy_.erase(found);
    }
  }

  std::vector<std::string> failures;
  for (const mcp::Server& server : servers) {
    if (status)
      status(hebrew_ ? "טוען את הכלים של " + server.name + "…" : "Loading " + server.name + "'s tools…");
    mcp::Offer offer = list_servers({server});
    add_remote(offer.run);
    append(taken, offer.specs);
    for (const auto& [name, why] : offer.failed) failures.push_back(name + " (" + why + ")");
  }
  if (!failures.empty())
    return "Failed to load: " + text::join(failures, "; ") + ". Tell the user this instead of doing it another way.";
  if (taken.empty()) {
    std::vector<std::string> left;
    {
      std::lock_guard lock(mu_);
      for (const auto& entry : held_) left.push_back(entry.first);
      for (const auto& entry : lazy_) left.push_back(entry.first);
    }
    return "Nothing loaded: no such topic, or loaded already. Topics left: " +
           (left.empty() ? std::string("none") : text::join(left, ", "));
  }
  if (status) status(hebrew_ ? "חושב…" : "Thinking…");
  const std::size_t count = taken.size();
  for (ToolSpec& tool : taken) list_->add(std::move(tool));
  return "Loaded " + std::to_string(count) + " tools. Call them now.";
}

Offered offer_tools(const OfferAsked& asked) {
  const bool hebrew = core::_language(asked.message) == "Hebrew";
  auto turn = std::make_shared<TurnTools>(hebrew, asked.remote);
  if (asked.config.value("vendor", "") == "apple") return apple_offer(asked, turn);
  return cloud_offer(asked, turn);
}

}  // namespace agent
