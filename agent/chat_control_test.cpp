#include "agent/chat_control.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>

#include "agent/python_sandbox.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/settings.h"
#include "memory/told_once.h"
#include "testing/failing_writes.h"
#include "testing/no_free_files.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;
using core::ChatState;
using core::TextControl;
using testing::FakeVendor;
using testing::VendorReply;

// A controller (its worker not started) on a fake back end in a temporary home, with the
// failure lines it logs kept.
class ChatControl : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    core::drop_caches();
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mu);
      logged.emplace_back(line);
    });
  }
  void TearDown() override {
    base::log::set_sink({});
    base::set_clock(nullptr);
    core::set_backend(nullptr);
    core::drop_caches();
  }

  std::shared_ptr<TextControl> controller() {
    core::Services services;
    services.chat_reply = [this](TextControl&, const core::ChatMessage& m) {
      replied.push_back(m);
    };
    return TextControl::create(services);
  }
  static void add_turn(TextControl& c, ChatTurn turn) {
    c.chat.with([&](ChatState& s) { s.chat->push_back(std::move(turn)); });
  }
  static std::string open_id(TextControl& c) { return c.chat.get().chat_id; }
  static std::shared_ptr<const ChatTurns> open_list(TextControl& c) { return c.chat.get().chat; }
  // Runs every queued job, as the worker would.
  static int run_queue(TextControl& c) {
    int ran = 0;
    while (auto job = c.task_queue->take(0)) {
      (*job)();
      ++ran;
    }
    return ran;
  }
  static std::vector<std::string> saved_ids() {
    std::vector<std::string> ids;
    for (const Json& entry : load_chats()) ids.push_back(saved_id(entry));
    return ids;
  }
  static std::optional<SavedChat> saved(const std::string& id) {
    for (const Json& entry : load_chats()) {
      if (saved_id(entry) == id) return SavedChat::from_json(entry);
    }
    return std::nullopt;
  }
  void write_settings(const Json& s) {
    base::files::write_atomic(home / ".kelbrin.json", s.dump());
    core::drop_caches();
  }
  std::vector<std::string> log_lines() {
    std::lock_guard lock(log_mu);
    return logged;
  }

  std::shared_ptr<testing::FakeBackend> fake;
  std::vector<core::ChatMessage> replied;
  std::mutex log_mu;
  std::vector<std::string> logged;
};

// ---- The chats file

TEST_F(ChatControl, SavingWritesTheOpenChatFirstAndPrivately) {
  auto c = controller();
  add_turn(*c, {"שלום, what's on today?\n📎 plan.txt", "Two meetings."});
  c->chat.with([](ChatState& s) {
    s.files = {{"plan.txt", "9:00 standup"}};
    s.chat_off = {"skill:z", "mcp:https://a"};
  });
  ASSERT_TRUE(save_chat(*c, ChatTurn{"And tomorrow?", "Still looking…\n\n(interrupted)", ""}));

  const std::string text = *base::files::read(CHATS_PATH());
  EXPECT_NE(text.find("שלום"), std::string::npos);  // written as it is, not escaped
  EXPECT_EQ(base::files::mode_of(CHATS_PATH()).value_or(0), 0600u);
  SavedChat chat = *saved(open_id(*c));
  EXPECT_EQ(chat.title, "שלום, what's on today?");
  EXPECT_EQ(chat.turns.size(), 2u);  // the pending turn after the others
  EXPECT_EQ(chat.turns[1][0], "And tomorrow?");
  EXPECT_EQ(c->chat.get().chat->size(), 1u);  // and not added to the open chat
  EXPECT_EQ(chat.files, c->chat.get().files);
  EXPECT_EQ(chat.off, c->chat.get().chat_off);
  EXPECT_FALSE(load_chats()[0].contains("task"));
}

TEST_F(ChatControl, TakingBackTheOnlyTurnRemovesTheChat) {
  auto c = controller();
  add_turn(*c, {"Compare these\n📎 a.txt\n📎 b.txt", "They differ."});
  save_chat(*c);
  ASSERT_EQ(saved_ids(), std::vector<std::string>{open_id(*c)});
  auto before = open_list(*c);

  EXPECT_EQ(take_back(*c), "Compare these\n📎 a.txt");
  EXPECT_TRUE(saved_ids().empty());
  EXPECT_NE(open_list(*c), before);  // a turn still running for it sees the switch
  EXPECT_EQ(take_back(*c), "");
}

TEST_F(ChatControl, TheFiftyFirstSaveDropsTheChatSavedLongestAgo) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto c = controller();
  std::vector<std::string> ids;
  for (int i = 0; i < 51; ++i) {
    new_chat(*c);
    ids.push_back(open_id(*c));
    add_turn(*c, {"chat " + std::to_string(i), "ok"});
    save_chat(*c);
    clock->advance(1);
    if (i == 1) {  // the chat created first is saved again after the second
      load_chat(*c, ids[0]);
      save_chat(*c);
      clock->advance(1);
    }
  }
  std::vector<std::string> kept = saved_ids();
  ASSERT_EQ(kept.size(), CHATS_KEPT);
  EXPECT_EQ(kept.front(), ids[50]);
  EXPECT_EQ(kept.back(), ids[0]);
  EXPECT_EQ(std::count(kept.begin(), kept.end(), ids[1]), 0);
}

TEST_F(ChatControl, AGarbledFileReadsAsNoneAndIsKeptAside) {
  base::files::write_atomic(CHATS_PATH(), "[{\"id\": \"1\", \"turns\": [[\"cut", 0600);
  EXPECT_TRUE(load_chats().empty());
  auto c = controller();
  add_turn(*c, {"hello", "hi"});
  save_chat(*c);
  EXPECT_EQ(saved_ids(), std::vector<std::string>{open_id(*c)});
  EXPECT_EQ(testing::set_aside_contents(CHATS_PATH()),
            std::vector<std::string>{"[{\"id\": \"1\", \"turns\": [[\"cut"});
  base::files::write_atomic(CHATS_PATH(), "{\"not\": \"a list\"}", 0600);
  EXPECT_TRUE(load_chats().empty());
}

TEST_F(ChatControl, AFileThatCannotBeReadIsNeverSavedOver) {
  const std::string kept = R"([{"id": "1", "turns": [["a", "b"]]}, {"id": "2", "turns": [["c", "d"]]}])";
  base::files::write_atomic(CHATS_PATH(), kept, 0600);
  auto c = controller();
  add_turn(*c, {"hello", "hi"});
  {
    testing::NoFreeFiles none;
    EXPECT_FALSE(delete_chat(*c, "1"));
    save_chat(*c);
  }
  EXPECT_EQ(base::files::read(CHATS_PATH()), kept);
  EXPECT_TRUE(testing::set_aside_contents(CHATS_PATH()).empty());
  save_chat(*c);
  EXPECT_EQ(saved_ids(), (std::vector<std::string>{open_id(*c), "1", "2"}));
}

TEST_F(ChatControl, AFileChangedSinceTheLastSaveIsReadAfresh) {
  auto c = controller();
  add_turn(*c, {"mine", "1"});
  save_chat(*c);
  Json chats = load_chats();
  chats.push_back({{"id", "42"}, {"title", "Written elsewhere"}, {"turns", {{"q", "a"}}}});
  {
    std::lock_guard lock(_CHATS_LOCK());
    _write_chats(chats);
  }
  add_turn(*c, {"mine again", "2"});
  save_chat(*c);
  EXPECT_EQ(saved_ids(), (std::vector<std::string>{open_id(*c), "42"}));
  EXPECT_EQ(saved(open_id(*c))->turns.size(), 2u);
}

TEST_F(ChatControl, AFailedWriteIsLoggedAndTheOldFileStays) {
  auto c = controller();
  add_turn(*c, {"one", "1"});
  save_chat(*c);
  const std::string before = *base::files::read(CHATS_PATH());
  add_turn(*c, {"two", "2"});
  {
    testing::FailingWrites failing;
    const ChatSave saved = save_chat(*c);
    EXPECT_EQ(saved.outcome, ChatSave::failed);
    EXPECT_NE(saved.failure.find(CHATS_PATH().string()), std::string::npos) << saved.failure;
  }
  EXPECT_EQ(base::files::read(CHATS_PATH()), before);
  auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Saving the chats failed: ", 0), 0u) << lines.back();
}

TEST_F(ChatControl, EightThreadsSavingTheirChatsLoseNone) {
  std::vector<std::shared_ptr<TextControl>> chats;
  for (int i = 0; i < 8; ++i) {
    chats.push_back(controller());
    chats.back()->chat.with([&](ChatState& s) { s.chat_id = "10" + std::to_string(i); });
  }
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int n = 0; n < 10; ++n) {
        add_turn(*chats[i], {"turn " + std::to_string(n), "ok"});
        save_chat(*chats[i]);
      }
    });
  }
  for (auto& t : threads) t.join();
  std::vector<std::string> kept = saved_ids();
  ASSERT_EQ(kept.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(saved("10" + std::to_string(i))->turns.size(), 10u);
}

TEST_F(ChatControl, ACheckpointRacingASwitchNeverWritesIntoTheNewChat) {
  auto c = controller();
  add_turn(*c, {"old question", "old answer"});
  const std::string old_id = open_id(*c);
  const auto turn_chat = open_list(*c);
  std::atomic<bool> switched{false};
  std::atomic<int> written_after{0};
  std::thread checkpoints([&] {
    for (int n = 0; n < 400; ++n) {
      const bool late = switched;
      if (save_chat(*c, ChatTurn{"old pending", "…", "note " + std::to_string(n)}, turn_chat) && late) {
        ++written_after;
      }
    }
  });
  while (!std::filesystem::exists(CHATS_PATH())) std::this_thread::yield();
  new_chat(*c);
  switched = true;
  const std::string new_id = open_id(*c);
  add_turn(*c, {"new question", "new answer"});
  save_chat(*c);
  checkpoints.join();

  EXPECT_EQ(written_after, 0);  // the switch was seen before every later write
  SavedChat fresh = *saved(new_id);
  EXPECT_EQ(fresh.turns, (ChatTurns{{"new question", "new answer"}}));
  SavedChat old = *saved(old_id);
  ASSERT_EQ(old.turns.size(), 2u);
  EXPECT_EQ(old.turns[0][0], "old question");
  EXPECT_EQ(old.turns[1][0], "old pending");
  EXPECT_FALSE(save_chat(*c, ChatTurn{"old pending", "…", ""}, turn_chat));
}

TEST_F(ChatControl, RecentChatsFallBackOnTheIdAndAnEllipsis) {
  const Json chats = Json::array(
      {{{"id", "1700000000500000000"}, {"turns", Json::array()}},
       {{"id", "abc"}, {"title", "Named"}},
       {{"id", "1"}, {"title", ""}, {"at", 1750000000.25}},
       "not a chat"});
  base::files::write_atomic(CHATS_PATH(), chats.dump(), 0600);
  EXPECT_EQ(recent_chats(), (std::vector<RecentChat>{{"1700000000500000000", "…", 1700000000.5},
                                                     {"abc", "Named", 0},
                                                     {"1", "…", 1750000000.25}}));
}

TEST_F(ChatControl, LoadingAChatMakesItTheOpenOne) {
  auto c = controller();
  add_turn(*c, {"q", "a", "notes"});
  c->chat.with([](ChatState& s) {
    s.chat_title = "Plans";
    s.files = {{"f.txt", "x"}};
    s.chat_off = {"skill:s"};
    s.chat_summary = {1, "earlier"};
  });
  save_chat(*c);
  const ChatState before = c->chat.get();
  new_chat(*c);
  EXPECT_EQ(load_chat(*c, "no such chat"), ChatTurns{});
  EXPECT_EQ(load_chat(*c, before.chat_id), (ChatTurns{{"q", "a", "notes"}}));
  const ChatState now = c->chat.get();
  EXPECT_EQ(now.chat_id, before.chat_id);
  EXPECT_EQ(now.chat_title, "Plans");
  EXPECT_EQ(now.files, before.files);
  EXPECT_EQ(now.chat_off, before.chat_off);
  EXPECT_EQ(now.chat_summary, before.chat_summary);
  EXPECT_NE(now.chat, before.chat);
}

TEST_F(ChatControl, DeletingAndClearingChats) {
  auto c = controller();
  add_turn(*c, {"first", "1"});
  save_chat(*c);
  const std::string first = open_id(*c);
  new_chat(*c);
  add_turn(*c, {"second", "2"});
  save_chat(*c);
  const std::string second = open_id(*c);

  EXPECT_FALSE(delete_chat(*c, first));
  EXPECT_EQ(saved_ids(), std::vector<std::string>{second});
  EXPECT_TRUE(delete_chat(*c, second));
  EXPECT_NE(open_id(*c), second);
  EXPECT_TRUE(c->chat.get().chat->empty());

  add_turn(*c, {"third", "3"});
  save_chat(*c);
  std::filesystem::create_directories(WORK_PATH() / open_id(*c));
  const std::string third = open_id(*c);
  clear_chats(*c);
  EXPECT_FALSE(std::filesystem::exists(CHATS_PATH()));
  EXPECT_FALSE(std::filesystem::exists(WORK_PATH()));
  EXPECT_NE(open_id(*c), third);
  clear_chats(*c);  // nothing left to delete is no error
}

TEST_F(ChatControl, SourcesListServersThenSkillsAndToggle) {
  write_settings({{"mcp_servers", {{{"name", "Docs"}, {"url", "https://docs.example/mcp"}}}}});
  std::filesystem::create_directories(home / ".kelbrin_skills" / "notes");
  base::files::write_atomic(home / ".kelbrin_skills" / "notes" / "SKILL.md",
                            "---\nname: notes\ndescription: Keeps notes\n---\nDo it.\n");
  auto c = controller();
  toggle_source(*c, "skill:notes");
  EXPECT_FALSE(std::filesystem::exists(CHATS_PATH()));  // a chat without turns is not saved
  std::vector<ChatSource> sources = chat_sources(*c);
  ASSERT_GE(sources.size(), 2u);
  EXPECT_EQ(sources.front(), (ChatSource{"mcp", "mcp:https://docs.example/mcp", "Docs", true}));
  EXPECT_EQ(sources.back(), (ChatSource{"skill", "skill:notes", "notes", false}));

  add_turn(*c, {"q", "a"});
  toggle_source(*c, "skill:notes");
  EXPECT_TRUE(chat_sources(*c).back().on);
  EXPECT_TRUE(saved(open_id(*c))->off.empty());
}

TEST_F(ChatControl, ARatingIsOnePrivateLineKeysInOrder) {
  write_settings({{"vendor", "anthropic"}, {"model", ""}});
  auto clock = std::make_shared<base::TestClock>(1'750'000'000.0);
  base::set_clock(clock);
  auto c = controller();
  rate(*c, true);
  EXPECT_FALSE(std::filesystem::exists(FEEDBACK_PATH()));
  add_turn(*c, {"סכם את זה\n📎 a.txt", "Done."});
  rate(*c, false);
  const std::string line = *base::files::read(FEEDBACK_PATH());
  const std::string model = core::load_config()["model"].get<std::string>();
  EXPECT_EQ(line, "{\"at\": \"" + base::format_local(1'750'000'000.0, "%Y-%m-%d %H:%M") +
                      "\", \"good\": false, \"chat\": \"" + open_id(*c) +
                      "\", \"message\": \"סכם את זה\", \"answer\": \"Done.\", \"notes\": \"\", "
                      "\"model\": \"" + model + "\"}\n");
  EXPECT_EQ(base::files::mode_of(FEEDBACK_PATH()).value_or(0), 0600u);
}

// ---- The chat window

TEST_F(ChatControl, OpeningShowsTheTurnsAndWiresSendAndNew) {
  // Another vendor than "apple": opening would start a spare helper on a thread of its own,
  // which could outlive the test.
  write_settings({{"vendor", "anthropic"}});
  auto c = controller();
  add_turn(*c, {"q", "a"});
  open_chat(*c);
  ASSERT_EQ(fake->count("show_chat"), 1);
  EXPECT_EQ(fake->calls_of("show_chat")[0][0], Json::array({Json::array({"q", "a"})}));

  auto send = fake->callback<void(const std::string&, const std::vector<std::string>&,
                                  const std::optional<core::ScreenRecord>&,
                                  const std::vector<core::AttachedFile>&)>(core::Op::show_chat, 0);
  send("What is this?", {"PNG"}, core::ScreenRecord{"Mail", "Inbox", ""}, {});
  EXPECT_EQ(run_queue(*c), 1);
  ASSERT_EQ(replied.size(), 1u);
  EXPECT_EQ(replied[0].png, std::vector<std::string>{"PNG"});
  EXPECT_EQ(replied[0].screen->app, "Mail");

  const std::string old_id = open_id(*c);
  fake->callback<void()>(core::Op::show_chat, 1)();
  EXPECT_NE(open_id(*c), old_id);

  c->paused = true;
  open_chat(*c);
  EXPECT_EQ(fake->count("show_chat"), 1);
}

TEST_F(ChatControl, OpeningTheChatMarksItsTipTold) {
  write_settings({{"vendor", "anthropic"}});
  auto c = controller();
  c->paused = true;  // marked even when the window stays shut
  open_chat(*c);
  EXPECT_TRUE(memory::_load_nudges().contains("tip:chat"));
  EXPECT_FALSE(memory::nudge_once("tip:chat"));

  // The told-once store cannot be written: the chat opens all the same.
  std::filesystem::remove(home / ".kelbrin_nudges.json");
  std::filesystem::create_directory(home / ".kelbrin_nudges.json");
  c->paused = false;
  open_chat(*c);
  EXPECT_EQ(fake->count("show_chat"), 1);
}

TEST_F(ChatControl, MessagesTypedDuringAReplySteerIt) {
  auto c = controller();
  c->steering = std::make_shared<core::Steer>();
  chat_send(*c, {"first", {}, std::nullopt, {}});
  EXPECT_EQ(run_queue(*c), 1);  // no reply runs: a turn of its own

  {
    std::lock_guard lock(c->steering->steer_lock);
    c->steering->steer = std::vector<std::string>{};
  }
  chat_send(*c, {"and cheaper", {}, std::nullopt, {}});
  chat_send(*c, {"", {}, std::nullopt, {}});
  chat_send(*c, {"this one", {"PNG"}, std::nullopt, {}});
  chat_send(*c, {"and this file", {}, std::nullopt, {{"a.txt", "x"}}});
  EXPECT_EQ(*c->steering->steer, std::vector<std::string>{"and cheaper"});
  EXPECT_EQ(run_queue(*c), 3);
  ASSERT_EQ(replied.size(), 4u);
  EXPECT_EQ(replied[3].file.size(), 1u);
}

// ---- Against a model vendor

class ChatWithVendor : public ChatControl {
 protected:
  Json config() const {
    return {{"vendor", "anthropic"},
            {"url", vendor.url("/v1/messages")},
            {"model", "claude-sonnet-4-5"},
            {"reasoning_effort", ""}};
  }
  // Twenty turns of 100 characters each.
  static void twenty_turns(TextControl& c) {
    for (int i = 0; i < 20; ++i) add_turn(c, numbered(i));
  }
  static ChatTurn numbered(int i) {
    std::string message = "m" + std::to_string(100 + i);  // four characters
    return {message, std::string(96, 'a')};
  }
  static std::string told(const testing::VendorRequest& request) {
    return request.json()["messages"].back()["content"].dump();
  }

  FakeVendor vendor;
};

TEST_F(ChatWithVendor, OverflowingTurnsAreSummedUpAndTheRestKeepsItsPrefix) {
  auto c = controller();
  twenty_turns(*c);
  vendor.reply(VendorReply::json(testing::anthropic::message("  - wants a trip\n")));
  Fitted first = fitted(*c, config(), "key", 600);
  ASSERT_EQ(vendor.requests().size(), 1u);
  const std::string asked = told(vendor.last());
  // The first 17 turns are summed up, of which the last 600 characters are told.
  EXPECT_NE(asked.find("User: m112\\n"), std::string::npos);
  EXPECT_NE(asked.find("User: m116\\n"), std::string::npos);
  EXPECT_EQ(asked.find("User: m111"), std::string::npos);
  EXPECT_EQ(asked.find("User: m117"), std::string::npos);
  EXPECT_EQ(first.summary, "- wants a trip");
  EXPECT_EQ(first.turns, (ChatTurns{numbered(17), numbered(18), numbered(19)}));
  EXPECT_EQ(c->chat.get().chat_summary, (std::pair<long, std::string>{17, "- wants a trip"}));

  for (int i = 20; i < 23; ++i) add_turn(*c, numbered(i));
  Fitted next = fitted(*c, config(), "key", 600);
  EXPECT_EQ(vendor.requests().size(), 1u);  // it still fits: no new summary
  EXPECT_EQ(next.summary, "- wants a trip");
  EXPECT_EQ(next.turns.size(), 6u);
  EXPECT_EQ(next.turns.front(), numbered(17));

  add_turn(*c, numbered(23));
  vendor.reply(VendorReply::json(testing::anthropic::message("newer")));
  Fitted third = fitted(*c, config(), "key", 600);
  EXPECT_NE(told(vendor.last()).find("Summed up before:\\n- wants a trip\\n\\n"),
            std::string::npos);
  EXPECT_EQ(third.summary, "newer");
}

TEST_F(ChatWithVendor, AFailedSummaryKeepsTheOldState) {
  auto c = controller();
  twenty_turns(*c);
  c->chat.with([](ChatState& s) { s.chat_summary = {2, "old"}; });
  vendor.reply(VendorReply::error(400, "bad request"));
  Fitted got = fitted(*c, config(), "key", 600);
  EXPECT_EQ(got.summary, "old");
  EXPECT_EQ(got.turns.size(), 6u);
  EXPECT_EQ(c->chat.get().chat_summary, (std::pair<long, std::string>{2, "old"}));
  auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Summing up the chat failed: ", 0), 0u);
}

TEST_F(ChatWithVendor, AChatSwitchedWhileSummingKeepsNothing) {
  auto c = controller();
  twenty_turns(*c);
  vendor.answer_rest([&](const testing::VendorRequest&) {
    new_chat(*c);
    return VendorReply::json(testing::anthropic::message("summary of the old chat"));
  });
  Fitted got = fitted(*c, config(), "key", 600);
  EXPECT_EQ(got.summary, "");
  EXPECT_EQ(got.turns.size(), 6u);
  EXPECT_EQ(c->chat.get().chat_summary, (std::pair<long, std::string>{0, ""}));
}

TEST_F(ChatWithVendor, NamingKeepsACleanTitleInTheOpenChatAndTheFile) {
  auto c = controller();
  add_turn(*c, {std::string(2000, 'q'), "answer"});
  save_chat(*c);
  const std::string id = open_id(*c);
  vendor.reply(VendorReply::json(testing::anthropic::message("\"Trip to Haifa.\"\nmore")));
  name_chat(*c, id, c->chat.get().chat->front(), config(), "key");
  EXPECT_EQ(c->chat.get().chat_title, "Trip to Haifa");
  EXPECT_EQ(saved(id)->title, "Trip to Haifa");
  const std::string asked = told(vendor.last());
  EXPECT_NE(asked.find(std::string(1500, 'q') + "\\n\\nAssistant: answer"), std::string::npos);
  EXPECT_EQ(asked.find(std::string(1501, 'q')), std::string::npos);

  // A chat no longer open keeps its title there, but the file gets it.
  new_chat(*c);
  vendor.reply(VendorReply::json(testing::anthropic::message("Haifa again")));
  name_chat(*c, id, {"q", "a"}, config(), "key");
  EXPECT_FALSE(c->chat.get().chat_title);
  EXPECT_EQ(saved(id)->title, "Haifa again");

  vendor.reply(VendorReply::error(401, "bad key"));
  name_chat(*c, id, {"q", "a"}, config(), "key");
  EXPECT_EQ(saved(id)->title, "Haifa again");
  auto lines = log_lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.back().rfind("Naming the chat failed: ", 0), 0u);
}

}  // namespace
}  // namespace agent
