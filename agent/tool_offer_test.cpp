#include "agent/tool_offer.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "agent/apple_helper.h"
#include "agent/python_sandbox.h"
#include "agent/tool_patterns.h"
#include "base/files.h"
#include "base/log.h"
#include "base/process.h"
#include "build_paths.h"
#include "core/backend.h"
#include "core/worker.h"
#include "testing/eventually.h"
#include "testing/tool_names.h"
#include "testing/fake_backend.h"
#include "testing/mcp_peer.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;
using Names = std::vector<std::string>;

using testing::tool_names;

bool has(const Names& list, const std::string& name) { return std::find(list.begin(), list.end(), name) != list.end(); }

// The tools only a turn with someone to ask is offered.
Names attended_only() {
  Names out = {"askUser", "offerToRemember", "sendInvite", "triageInbox", "manageEmails"};
  for (const auto* group : {&TASK_TOOLS(), &GOAL_TOOLS(), &WORKFLOW_TOOLS(), &PAGE_TOOLS(), &BROWSER_TOOLS()})
    for (const std::string& name : tool_names(*group)) out.push_back(name);
  return out;
}

const Names APP_TOOLS = {"seeApp", "useApp", "appWindows", "selectAppWindow"};

// Every test has its own home, the fake back end (which offers every operation), the real
// helper program for its tool list and bash as the login shell of local remote servers.
class Offer : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    // The tool list another test's helper gave is not this helper's.
    _forget_helpers();
    _use_vimbry(VIMBRY_BINARY);
    use_script_runtime({SCRIPT_RUNTIME_BINARY});
    if (const char* shell = std::getenv("SHELL")) old_shell_ = shell;
    setenv("SHELL", "/bin/bash", 1);
  }
  void TearDown() override {
    for (const auto& url : used_) mcp::_drop(url);
    _forget_helpers();
    _use_vimbry({});
    use_script_runtime({});
    core::set_backend(nullptr);
    base::log::set_sink({});
    if (old_shell_) {
      setenv("SHELL", old_shell_->c_str(), 1);
    } else {
      unsetenv("SHELL");
    }
  }

  void need_peers() {
    if (!base::find_program("node")) GTEST_SKIP() << "node is not installed: the MCP peers cannot run";
    if (auto why = testing::mcp_peers_missing()) FAIL() << *why;
  }

  // An attended turn that may use apps, with the servers given ({name, url} each).
  OfferAsked ask(const std::string& message, const std::string& vendor = "anthropic",
                 std::vector<std::pair<std::string, std::string>> servers = {}) {
    OfferAsked asked;
    asked.config = {{"vendor", vendor}, {"mcp_servers", Json::array()}};
    for (auto& [name, url] : servers) {
      used_.push_back(url);
      asked.config["mcp_servers"].push_back({{"name", name}, {"url", url}});
    }
    asked.message = message;
    asked.attended = true;
    asked.uses_apps = true;
    asked.cancel = cancel;
    asked.remote = [](const std::string&, const mcp::RunEntry& entry) -> Handler {
      return [entry](const Json& arguments, const Status&) { return mcp::call(entry.url, entry.name, arguments); };
    };
    return asked;
  }

  static Names sent(const Offered& offered) { return tool_names(offered.tools->list()->snapshot()); }
  static Names held_topics(const Offered& offered) {
    Names out;
    for (const auto& [topic, tools] : offered.tools->held()) out.push_back(topic);
    return out;
  }
  // What the model can have in the turn: sent now, or named in loadTools.
  static Names reachable(const Offered& offered) {
    Names out = sent(offered);
    std::erase(out, "loadTools");
    for (const auto& [topic, tools] : offered.tools->held())
      for (const std::string& name : tool_names(tools)) out.push_back(name);
    return out;
  }
  static ToolResult run(const Offered& offered, const std::string& tool, const Json& arguments,
                        const Status& status = {}) {
    const auto handler = offered.tools->handler(tool);
    if (!handler) return "no handler for " + tool;
    return (*handler)(arguments, status);
  }

  std::shared_ptr<testing::FakeBackend> fake;
  std::shared_ptr<base::Event> cancel = std::make_shared<base::Event>();
  std::filesystem::path record = home / "record.jsonl";

 private:
  std::vector<std::string> used_;
  std::optional<std::string> old_shell_;
};

TEST_F(Offer, AttendedUnattendedAndUnattendedWithApps) {
  // An on-device message that asks for every kind of tool its words can fetch.
  const std::string everything =
      "every morning triage my inbox, open the browser, organize my files and click the app window";
  struct Case {
    std::string vendor;
    bool attended, apps, recording;
  };
  for (const Case& c : std::vector<Case>{{"anthropic", true, true, false},
                                         {"anthropic", false, false, true},
                                         {"anthropic", false, true, false},
                                         {"apple", true, true, true},
                                         {"apple", false, false, false},
                                         {"apple", false, true, true}}) {
    SCOPED_TRACE(c.vendor + (c.attended ? " attended" : " unattended") + (c.apps ? " with apps" : "") +
                 (c.recording ? " recording" : ""));
    OfferAsked asked = ask(everything, c.vendor);
    asked.attended = c.attended;
    asked.uses_apps = c.apps;
    asked.recording = c.recording;
    const Names offered = reachable(offer_tools(asked));
    if (!c.attended) {
      for (const std::string& name : attended_only()) EXPECT_FALSE(has(offered, name)) << name;
    } else if (c.vendor == "apple") {
      for (const char* name : {"askUser", "scheduleTask", "triageInbox", "listFiles", "pageOpen", "browserOpen"})
        EXPECT_TRUE(has(offered, name)) << name;
    } else {
      for (const std::string& name : attended_only()) EXPECT_TRUE(has(offered, name)) << name;
    }
    // The on-device model drives apps only for someone at the Mac.
    const bool apps = c.vendor == "apple" ? c.attended : c.apps;
    for (const std::string& name : APP_TOOLS) EXPECT_EQ(has(offered, name), apps) << name;
    EXPECT_EQ(has(offered, "liveMeeting"), c.recording);
  }
}

TEST_F(Offer, BackEndOperationsThatAreMissingTakeTheirToolsAway) {
  for (core::Op op : {core::Op::read_screen, core::Op::read_feed, core::Op::open_tabs, core::Op::browser_history,
                      core::Op::recent_calls, core::Op::manage_mail, core::Op::use_app, core::Op::app_control,
                      core::Op::notify, core::Op::page_open})
    fake->lack(op);
  const Names offered = reachable(offer_tools(ask("hello")));
  for (const char* gone : {"readScreen", "lookAtScreen", "readFeed", "topPosts", "openTabs", "browserHistory",
                           "recentCalls", "triageInbox", "manageEmails", "seeApp", "useApp", "appWindows",
                           "selectAppWindow", "scheduleTask", "pageOpen", "pageAct"})
    EXPECT_FALSE(has(offered, gone)) << gone;
  for (const char* kept : {"browserOpen", "listFiles", "askUser", "findFreeTime", "makeDocument"})
    EXPECT_TRUE(has(offered, kept)) << kept;

  fake->restore(core::Op::read_screen);
  fake->answer(core::Op::can_see_screen, false);
  const Names unseen = reachable(offer_tools(ask("hello")));
  EXPECT_TRUE(has(unseen, "readScreen"));
  EXPECT_FALSE(has(unseen, "lookAtScreen"));
}

TEST_F(Offer, GitQuestionsDropFindPromisesUnlessPromisesAreMeant) {
  EXPECT_FALSE(has(reachable(offer_tools(ask("What did I commit today?"))), "findPromises"));
  EXPECT_TRUE(has(reachable(offer_tools(ask("Which promises did I write in commit messages?"))), "findPromises"));
  EXPECT_TRUE(has(reachable(offer_tools(ask("Whom do I owe an answer?"))), "findPromises"));
}

TEST_F(Offer, TopicWordsSendATopicAtOnceAndTheRestWait) {
  const Names helper_tools = tool_names(apple_tools());
  ASSERT_TRUE(has(helper_tools, "getWeather"));
  const Offered offered = offer_tools(ask("What's the weather tomorrow?"));
  const Names list = sent(offered);
  for (const char* place : {"getWeather", "getMyLocation", "findPlace", "getDirections"})
    if (has(helper_tools, place)) EXPECT_TRUE(has(list, place)) << place;
  EXPECT_FALSE(has(held_topics(offered), "places"));
  EXPECT_TRUE(has(held_topics(offered), "memory"));
  EXPECT_FALSE(has(list, "findPromises"));
  for (const std::string& always : {"askUser", "showCards", "updatePlan", "offerToRemember", "searchMyMessages",
                                    "rememberAboutUser"})
    EXPECT_TRUE(has(list, always)) << always;
  ASSERT_EQ(list.back(), "loadTools");
  const std::string description = offered.tools->list()->snapshot().back()["description"];
  EXPECT_NE(description.find("Topics, with their tools: memory (findPromises, findOpenChats, aboutPerson, "),
            std::string::npos)
      << description;
  EXPECT_TRUE(offered.note.empty());
}

TEST_F(Offer, NothingHeldAndNothingLazySendsNoLoadTools) {
  // Words of every topic at once.
  const Offered offered = offer_tools(
      ask("Every morning check the weather, my notes, my calendar, the website example.com, who is Dana, my "
          "open tabs, my files, my browser and my email"));
  EXPECT_TRUE(offered.tools->held().empty());
  EXPECT_FALSE(has(sent(offered), "loadTools"));
  EXPECT_EQ(run(offered, "loadTools", {{"topics", "memory"}}).text,
            "Nothing loaded: no such topic, or loaded already. Topics left: none");
}

TEST_F(Offer, LoadToolsTakesATopicOnceThenSaysWhatIsLeft) {
  const Offered offered = offer_tools(ask("hello"));
  const Names topics = held_topics(offered);
  const HeldTools held = offered.tools->held();
  const auto memory =
      std::find_if(held.begin(), held.end(), [](const auto& entry) { return entry.first == "memory"; });
  ASSERT_NE(memory, held.end());
  const std::size_t memory_tools = memory->second.size();
  const std::size_t before = sent(offered).size();

  Names statuses;
  const Status status = [&](const std::string& words) { statuses.push_back(words); };
  EXPECT_EQ(run(offered, "loadTools", {{"topics", " memory, memory ,, no-such-topic"}}, status).text,
            "Loaded " + std::to_string(memory_tools) + " tools. Call them now.");
  EXPECT_EQ(statuses, Names{"Thinking…"});
  const Names after = sent(offered);
  EXPECT_EQ(after.size(), before + memory_tools);
  EXPECT_EQ(std::count(after.begin(), after.end(), "findOpenChats"), 1);

  Names left = topics;
  std::erase(left, "memory");
  std::string listed;
  for (const std::string& topic : left) listed += (listed.empty() ? "" : ", ") + topic;
  EXPECT_EQ(run(offered, "loadTools", {{"topics", "memory"}}, status).text,
            "Nothing loaded: no such topic, or loaded already. Topics left: " + listed);
  EXPECT_EQ(sent(offered).size(), after.size());
  EXPECT_EQ(statuses.size(), 1u);

  // The status speaks the language of the user's message.
  statuses.clear();
  const Offered hebrew = offer_tools(ask("שלום, מה נשמע?"));
  EXPECT_EQ(run(hebrew, "loadTools", {{"topics", "memory"}}, status).text.rfind("Loaded ", 0), 0u);
  EXPECT_EQ(statuses, Names{"חושב…"});
}

TEST_F(Offer, TwoLoadToolsOfOneRoundLoseNothing) {
  const Offered offered = offer_tools(ask("hello"));
  std::size_t held_tools = 0;
  for (const auto& [topic, tools] : offered.tools->held()) held_tools += tools.size();
  const std::size_t before = sent(offered).size();

  // Two calls naming overlapping topics, while another tool of the round looks up handlers and
  // the client reads the list.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done) {
      EXPECT_TRUE(offered.tools->handler("loadTools").has_value());
      (void)offered.tools->list()->snapshot();
    }
  });
  std::string first, second;
  std::thread a([&] { first = run(offered, "loadTools", {{"topics", "memory, web, computer"}}).text; });
  std::thread b([&] { second = run(offered, "loadTools", {{"topics", "computer, calendar, tasks"}}).text; });
  a.join();
  b.join();
  done = true;
  reader.join();

  std::size_t loaded = 0;
  for (const std::string& answer : {first, second}) {
    ASSERT_EQ(answer.rfind("Loaded ", 0), 0u) << answer;
    loaded += std::stoul(answer.substr(7));
  }
  const Names after = sent(offered);
  EXPECT_EQ(after.size(), before + loaded);
  EXPECT_EQ(std::set<std::string>(after.begin(), after.end()).size(), after.size());  // none twice
  std::size_t still_held = 0;
  for (const auto& [topic, tools] : offered.tools->held()) still_held += tools.size();
  EXPECT_EQ(loaded + still_held, held_tools);
}

TEST_F(Offer, LoadToolsDescriptionNamesHeldToolsAndLazyServers) {
  base::files::write_atomic(home / ".kelbrin_mcp_tools.json",
                            base::dump(Json{{"https://kept/mcp", {"list_rows", "add_row"}}}));
  const HeldTools held = {{"places", {_tool("getWeather", "w")}},
                          {"Sheets", {_tool("Sheets__read", "r"), _tool("Sheets__write__cell", "w")}}};
  const LazyServers lazy = {{"Table_Store", {"Table Store", "https://kept/mcp"}},
                            {"New_One", {"New One", "https://new/mcp"}}};
  const ToolSpec definition = _load_tool(held, lazy);
  EXPECT_EQ(definition["name"], "loadTools");
  EXPECT_EQ(definition["description"],
            "Load the tools of one or more topics, to call them after: only those the user's request needs; "
            "the tools you have already need no loading. Never tell the user you cannot reach something these "
            "topics' tools can (their mail, calendar, screen, apps): load the topic and use it. Topics, with "
            "their tools: places (getWeather); Sheets (read, write__cell); Table_Store (list_rows, add_row); "
            "New_One (the New One MCP server's)");
  EXPECT_EQ(definition["parameters"],
            (Json{{"type", "object"},
                  {"required", {"topics"}},
                  {"additionalProperties", false},
                  {"properties", {{"topics", {{"type", "string"}, {"description", "the topics' names, comma separated"}}}}}}));
}

TEST_F(Offer, ALazyServerNeedingSignInLoadsNothing) {
  need_peers();
  testing::McpHttpPeer::Options options;
  options.record = record;
  options.token = "secret";
  testing::McpHttpPeer peer(testing::McpHttpPeer::Kind::Fixture, options);

  for (const bool hebrew : {false, true}) {
    SCOPED_TRACE(hebrew ? "Hebrew" : "English");
    const Offered offered =
        offer_tools(ask(hebrew ? "מה שלומך?" : "How are you?", "anthropic", {{"Private", peer.url()}}));
    ASSERT_EQ(offered.tools->lazy().size(), 1u);
    EXPECT_EQ(offered.tools->lazy()[0].first, "Private");
    const std::string description = offered.tools->list()->snapshot().back()["description"];
    EXPECT_NE(description.find("; Private (the Private MCP server's)"), std::string::npos) << description;

    const Names before = sent(offered);
    Names statuses;
    EXPECT_EQ(run(offered, "loadTools", {{"topics", "memory, Private, web"}},
                  [&](const std::string& words) { statuses.push_back(words); })
                  .text,
              "Failed to load: Private (needs sign in: Settings → Assistant). Tell the user this instead of doing "
              "it another way.");
    EXPECT_EQ(statuses, Names{hebrew ? "טוען את הכלים של Private…" : "Loading Private's tools…"});
    EXPECT_EQ(sent(offered), before);
    EXPECT_FALSE(has(held_topics(offered), "memory"));
    EXPECT_FALSE(has(held_topics(offered), "web"));
    EXPECT_TRUE(offered.tools->lazy().empty());
  }
}

TEST_F(Offer, AServerNamedBySlugIsListedNowAndAnotherWaits) {
  need_peers();
  testing::McpHttpPeer everything(testing::McpHttpPeer::Kind::Everything);
  const std::string fixture = testing::fixture_command(record);
  const Offered offered = offer_tools(
      ask("Ask everything to echo hello", "anthropic", {{"Everything", everything.url()}, {"Fixture", fixture}}));

  const Names list = sent(offered);
  ASSERT_TRUE(has(list, "Everything__echo"));
  EXPECT_FALSE(has(held_topics(offered), "Everything"));
  EXPECT_NE(run(offered, "Everything__echo", {{"message", "hello"}}).text.find("hello"), std::string::npos);
  ASSERT_EQ(offered.tools->lazy().size(), 1u);
  EXPECT_EQ(offered.tools->lazy()[0].second.url, fixture);
  EXPECT_EQ(list.back(), "loadTools");
  EXPECT_FALSE(offered.tools->handler("Fixture__echo").has_value());

  Names statuses;
  EXPECT_EQ(run(offered, "loadTools", {{"topics", "Fixture"}}, [&](const std::string& words) { statuses.push_back(words); })
                .text,
            "Loaded 18 tools. Call them now.");
  EXPECT_EQ(statuses, (Names{"Loading Fixture's tools…", "Thinking…"}));
  EXPECT_TRUE(has(sent(offered), "Fixture__echo"));
  EXPECT_EQ(run(offered, "Fixture__echo", {{"text", "hi"}}).text, "echo: hi");
}

TEST_F(Offer, AServerThatCannotBeListedIsNotedAndLogged) {
  std::vector<std::string> logged;
  std::mutex logged_mu;
  base::log::set_sink([&](std::string_view line) {
    std::lock_guard lock(logged_mu);
    logged.emplace_back(line);
  });
  for (const std::string vendor : {"anthropic", "apple"}) {
    SCOPED_TRACE(vendor);
    const Offered offered = offer_tools(ask("ask gone for it", vendor, {{"Gone", "/no/such/server"}}));
    EXPECT_EQ(offered.note,
              "\n\nMCP servers the user turned on but whose tools are missing: Gone (The server exited). Asked to "
              "use one, tell the user this instead of doing it another way.");
  }
  std::lock_guard lock(logged_mu);
  EXPECT_EQ(std::count(logged.begin(), logged.end(), "MCP server Gone left out: The server exited"), 2);
}

TEST_F(Offer, EscWhileListingGivesNoTools) {
  OfferAsked asked = ask("ask sleepy", "anthropic", {{"Sleepy", "sleep 30"}});
  // The listing clears Esc as it starts, as a press before it is no answer to it: the press
  // is repeated each time the flag is found cleared, until the offer is back.
  std::atomic<bool> back{false};
  std::thread esc([flag = cancel, &back] {
    while (!back) {
      flag->set();
      ::testing::eventually([&] { return back || !flag->is_set(); });
    }
  });
  const Offered offered = offer_tools(asked);
  back = true;
  esc.join();
  // A listing left to its own time limit would name the silent server as missing.
  EXPECT_TRUE(offered.note.empty());
  for (const std::string& name : sent(offered)) EXPECT_EQ(name.find("Sleepy__"), std::string::npos);
}

TEST_F(Offer, SkillsTheChatKeepsAreOfferedWithTheirHandlers) {
  std::filesystem::create_directories(home / ".kelbrin_skills" / "tidy");
  base::files::write_atomic(home / ".kelbrin_skills" / "tidy" / "SKILL.md",
                            "---\nname: Tidy\ndescription: Tidies folders\n---\nSort by year.\n");
  for (const std::string vendor : {"anthropic", "apple"}) {
    SCOPED_TRACE(vendor);
    const Offered offered = offer_tools(ask("hello", vendor));
    EXPECT_TRUE(has(sent(offered), "useSkill"));
    EXPECT_TRUE(has(sent(offered), "readSkillFile"));
    EXPECT_NE(run(offered, "useSkill", {{"name", "Tidy"}}).text.find("Sort by year."), std::string::npos);

    OfferAsked off = ask("hello", vendor);
    off.off = {"skill:Tidy"};
    const Offered without = offer_tools(off);
    EXPECT_FALSE(has(sent(without), "useSkill"));
    EXPECT_FALSE(without.tools->handler("useSkill").has_value());
  }
}

TEST_F(Offer, OnDeviceTaskPageOffersTheTaskTools) {
  OfferAsked asked = ask("yes, go on", "apple");
  asked.about_task = true;
  asked.task_asks = true;
  EXPECT_EQ(sent(offer_tools(asked)),
            (Names{"rememberAboutUser", "forgetAboutUser", "cancelTask", "pauseTask", "updateGoal", "askUser"}));
  asked.task_asks = false;
  EXPECT_EQ(sent(offer_tools(asked)),
            (Names{"rememberAboutUser", "forgetAboutUser", "cancelTask", "changeTask", "pauseTask", "askUser"}));
  asked.attended = false;
  EXPECT_EQ(sent(offer_tools(asked)), (Names{"rememberAboutUser", "forgetAboutUser"}));
}

TEST_F(Offer, OnDeviceToolsFollowTheWordsOfTheMessage) {
  const Names tasks = tool_names(TASK_TOOLS());
  const auto offered_for = [&](const std::string& message, const std::string& previous) {
    OfferAsked asked = ask(message, "apple");
    asked.previous = previous;
    return offer_tools(asked);
  };
  struct Case {
    std::string message, previous;
    bool scheduling;
    Names among;  // offered besides the memory tools and askUser
  };
  const std::vector<Case> cases = {
      {"remind me every morning at 8 to stretch", "", true, tasks},
      {"make it 9 instead", "remind me every morning at 8", true, tasks},
      {"no wait, make it nine in the evening please", "remind me every morning at 8", false, {}},
      {"what's new on my linkedin feed?", "", false, {"readFeed", "topPosts"}},
      {"catch me up and save this for later", "", false, {"catchUp", "saveForLater", "savedForLater"}},
      {"what did I do yesterday, and my screen time?", "", false, {"timeReport", "myDay"}},
      {"my open tabs and browsing history", "", false, {"openTabs", "browserHistory"}},
      {"hello", "", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    const Offered offered = offered_for(c.message, c.previous);
    EXPECT_EQ(offered.scheduling, c.scheduling);
    Names expected = {"rememberAboutUser", "forgetAboutUser"};
    expected.insert(expected.end(), c.among.begin(), c.among.end());
    Names list = sent(offered);
    // Words that also ask for the automation browser or app control bring those groups too.
    std::erase_if(list, [](const std::string& name) {
      return has(tool_names(BROWSER_TOOLS()), name) || has(tool_names(PAGE_TOOLS()), name) || has(APP_TOOLS, name) ||
             has(tool_names(WORKFLOW_TOOLS()), name);
    });
    expected.push_back("askUser");
    EXPECT_EQ(list, expected);
  }

  // What the chat's automation already holds brings its tools without words.
  OfferAsked bound = ask("hello", "apple");
  bound.browser_open = true;
  bound.target_bound = true;
  bound.workflow_used = true;
  const Names list = sent(offer_tools(bound));
  for (const std::string& name : {"browserOpen", "pageOpen", "seeApp", "selectAppWindow", "listFiles"})
    EXPECT_TRUE(has(list, name)) << name;
}

}  // namespace
}  // namespace agent
