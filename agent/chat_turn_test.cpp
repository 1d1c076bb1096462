#include "agent/chat_turn.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <thread>

#include "agent/apple_helper.h"
#include "agent/chat_control.h"
#include "agent/chat_run_fixture.h"
#include "agent/chat_prompts.h"
#include "agent/local_handlers.h"
#include "agent/python_sandbox.h"
#include "agent/saved_chats.h"
#include "agent/streamed.h"
#include "agent/transport.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/http.h"
#include "base/log.h"
#include "base/text.h"
#include "build_paths.h"
#include "core/backend.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "memory/actions.h"
#include "memory/memory.h"
#include "memory/tasks.h"
#include "platform/system/sim_dir.h"
#include "testing/eventually.h"
#include "testing/failing_writes.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/scripted_chat_ui.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;
using core::ChatState;
using core::TextControl;
using testing::FakeVendor;
using testing::VendorReply;
using testing::VendorRequest;

enum class Dialect { anthropic, chat, responses };

std::string dialect_name(Dialect d) {
  switch (d) {
    case Dialect::anthropic: return "anthropic";
    case Dialect::chat: return "chat";
    case Dialect::responses: return "responses";
  }
  return "";
}

struct Call {
  std::string id;
  std::string name;
  std::string arguments;
};

VendorReply tool_round(Dialect d, const std::vector<Call>& calls) {
  switch (d) {
    case Dialect::anthropic: {
      testing::anthropic::Stream s;
      for (const Call& c : calls) s.tool_use(c.id, c.name, {c.arguments});
      return s.stop("tool_use").reply();
    }
    case Dialect::chat: {
      testing::chat::Stream s;
      int i = 0;
      for (const Call& c : calls) s.tool_call(i++, c.id, c.name, {c.arguments});
      return s.finish("tool_calls").done().reply();
    }
    case Dialect::responses: {
      testing::responses::Stream s;
      for (const Call& c : calls) s.function_call(c.id, c.name, {c.arguments});
      return s.completed().reply();
    }
  }
  return {};
}

VendorReply text_round(Dialect d, const std::vector<std::string>& pieces) {
  switch (d) {
    case Dialect::anthropic: return testing::anthropic::Stream().text(pieces).stop("end_turn").reply();
    case Dialect::chat: return testing::chat::Stream().text(pieces).finish("stop").done().reply();
    case Dialect::responses: return testing::responses::Stream().text(pieces).completed().reply();
  }
  return {};
}

// A round whose connection drops after these pieces of text, before the stream's end.
VendorReply cut_round(Dialect d, const std::vector<std::string>& pieces) {
  VendorReply reply;
  switch (d) {
    case Dialect::anthropic: reply = testing::anthropic::Stream().text(pieces).reply(); break;
    case Dialect::chat: reply = testing::chat::Stream().text(pieces).reply(); break;
    case Dialect::responses: reply = testing::responses::Stream().text(pieces).reply(); break;
  }
  reply.cut = true;
  return reply;
}

// Every tool result the request hands back to the model, in order.
std::vector<std::string> tool_results(const VendorRequest& request) {
  const Json body = request.json();
  std::vector<std::string> results;
  for (const Json& item : body.value("messages", body.value("input", Json::array()))) {
    if (item.value("role", "") == "tool") results.push_back(item.value("content", ""));
    if (item.value("type", "") == "function_call_output") results.push_back(item.value("output", ""));
    if (item.value("role", "") == "user" && item.contains("content") && item["content"].is_array()) {
      for (const Json& block : item["content"]) {
        if (block.value("type", "") == "tool_result" && block["content"].is_string())
          results.push_back(block["content"].get<std::string>());
      }
    }
  }
  return results;
}

// The user's words of the request, all of them in order, as one text.
std::string user_words(const VendorRequest& request) {
  const Json body = request.json();
  std::string words;
  for (const Json& item : body.value("messages", body.value("input", Json::array()))) {
    if (item.value("role", "") != "user") continue;
    const Json& content = item["content"];
    if (content.is_string()) words += content.get<std::string>() + "\n";
    if (!content.is_array()) continue;
    for (const Json& block : content) {
      if (block.value("type", "") == "text" || block.value("type", "") == "input_text")
        words += block.value("text", "") + "\n";
    }
  }
  return words;
}

std::vector<Json> trace_lines() {
  std::vector<Json> lines;
  const auto text = base::files::read(core::TRACE_PATH());
  if (!text) return lines;
  for (const std::string& line : base::text::split(*text, "\n")) {
    if (!line.empty()) lines.push_back(base::parse_json(line));
  }
  return lines;
}

std::optional<SavedChat> saved(const std::string& id) {
  for (const Json& entry : load_chats()) {
    if (saved_id(entry) == id) return SavedChat::from_json(entry);
  }
  return std::nullopt;
}

constexpr double HOUR = 3600;

// Keeps one row in the message memory, `ago` seconds old.
void keep(std::string app, std::string channel, std::string sender, std::string direction, std::string text,
          double ago, Json context = nullptr) {
  const double at = base::clock().time() - ago;
  ASSERT_EQ(memory::add({core::MessageRow{std::move(app), std::move(channel), std::move(sender), std::move(direction),
                                          std::move(text), at, std::move(context)}})
                .size(),
            1u);
}

class ChatTurnTest : public ChatRunHome {
 protected:
  void SetUp() override {
    ChatRunHome::SetUp();
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(mu);
      logged.emplace_back(line);
    });
    core::Services services;
    services.chat_reply = [this](TextControl& self, const core::ChatMessage& m) { chat_turn(self, m, ui); };
    c = TextControl::create(services);
  }
  void TearDown() override {
    c->threads->wait();
    for (const std::string& name : registered) unregister_handler(name);
    base::log::set_sink({});
    ChatRunHome::TearDown();
  }

  void use(Dialect d) {
    const std::string path = d == Dialect::anthropic ? "/v1/messages"
                             : d == Dialect::chat    ? "/v1/chat/completions"
                                                     : "/v1/responses";
    settings({{"vendor", d == Dialect::anthropic ? "anthropic" : "openai"}, {"url", vendor.url(path)},
              {"model", "test-model"}});
  }
  void handle(const std::string& name, std::function<ToolResult(const Json&, const TurnContext&)> body) {
    registered.push_back(name);
    register_handler(name, [body](const std::shared_ptr<const TurnContext>& turn) -> Handler {
      return [body, turn](const Json& arguments, const Status&) { return body(arguments, *turn); };
    });
  }
  // One turn, and the naming of a new chat it starts.
  void send(const std::string& message) {
    chat_turn(*c, core::ChatMessage{message, {}, {}, {}}, ui);
    c->threads->wait();
  }
  std::string open_id() { return c->chat.get().chat_id; }
  core::ChatTurns open_turns() { return *c->chat.get().chat; }
  void add_turn(core::ChatTurn turn) {
    c->chat.with([&](ChatState& s) { s.chat->push_back(std::move(turn)); });
  }
  // The requests of the turn itself, without the one that names a new chat.
  std::vector<VendorRequest> turn_requests() const {
    std::vector<VendorRequest> asked;
    for (VendorRequest& request : vendor.requests()) {
      if (request.body.find("Give this conversation a title") == std::string::npos) asked.push_back(std::move(request));
    }
    return asked;
  }
  std::optional<std::string> answer(std::size_t i = 0) {
    const auto replies = ui->replies();
    return i < replies.size() ? replies[i].answer : std::optional<std::string>("(no reply)");
  }

  std::shared_ptr<testing::ScriptedChatUi> ui = std::make_shared<testing::ScriptedChatUi>();
  std::vector<std::string> registered;
  std::mutex mu;
  std::vector<std::string> logged;
};

// ---- Tools, notes, checkpoints

class TwoTools : public ChatTurnTest, public ::testing::WithParamInterface<Dialect> {};

TEST_P(TwoTools, NotesTraceAndACheckpointAfterEachSuccessReplacedByTheTurn) {
  use(GetParam());
  handle("setTimer", [](const Json& arguments, const TurnContext&) {
    return ToolResult("Timer set for " + std::to_string(arguments.value("minutes", 0)) + " minutes.");
  });
  handle("getWeather", [](const Json&, const TurnContext&) { return ToolResult("Sunny, 24°C"); });
  const std::string id = open_id();
  std::optional<SavedChat> mid_turn;
  vendor.reply(tool_round(GetParam(), {{"c1", "setTimer", R"({"minutes": 5})"}, {"c2", "getWeather", "{}"}}));
  vendor.answer_rest([&](const VendorRequest&) {
    if (!mid_turn) mid_turn = saved(id);  // what a program killed here would leave
    return text_round(GetParam(), {"Timer on", ", and it's sunny."});
  });

  send("set a 5 minute timer and tell me the weather");

  ASSERT_EQ(answer(), "Timer on, and it's sunny.");
  ASSERT_TRUE(mid_turn);
  ASSERT_EQ(mid_turn->turns.size(), 1u);
  const ChatTurn& pending = mid_turn->turns[0];
  ASSERT_EQ(pending.size(), 3u);
  EXPECT_EQ(pending[0], "set a 5 minute timer and tell me the weather");
  EXPECT_TRUE(pending[1].ends_with(INTERRUPTED(false))) << pending[1];
  EXPECT_NE(pending[2].find("setTimer({\"minutes\": 5}) → Timer set for 5 minutes."), std::string::npos);
  EXPECT_NE(pending[2].find("getWeather({}) → Sunny, 24°C"), std::string::npos);

  const auto results = tool_results(vendor.requests().at(1));
  ASSERT_EQ(results.size(), 2u);
  EXPECT_EQ(results[0], "Timer set for 5 minutes.");
  // Card results get the hint while showCards is offered.
  EXPECT_EQ(results[1], "Sunny, 24°C\n\n(Show these to the user with showCards, not as a list in your reply.)");

  const auto after = saved(id);
  ASSERT_TRUE(after);
  ASSERT_EQ(after->turns.size(), 1u);
  EXPECT_EQ(after->turns[0][1], "Timer on, and it's sunny.");
  EXPECT_EQ(after->turns[0][2], pending[2]);
  EXPECT_EQ(open_turns(), after->turns);

  int tools = 0;
  int chats = 0;
  for (const Json& line : trace_lines()) {
    EXPECT_EQ(line["chat"], id);
    if (line.contains("tool")) {
      ++tools;
      EXPECT_TRUE(line["error"].is_null());
    } else {
      ++chats;
      EXPECT_EQ(line["model"], "test-model");
      EXPECT_EQ(line["tools"], 2);
      EXPECT_EQ(line["chars"], 25);
    }
  }
  EXPECT_EQ(tools, 2);
  EXPECT_EQ(chats, 1);
  const auto actions = memory::actions::load();
  ASSERT_EQ(actions.size(), 1u);  // getWeather acts on nothing
  EXPECT_EQ(actions[0]["tool"], "setTimer");
}

INSTANTIATE_TEST_SUITE_P(Dialects, TwoTools,
                         ::testing::Values(Dialect::anthropic, Dialect::chat, Dialect::responses),
                         [](const auto& info) { return dialect_name(info.param); });

TEST_F(ChatTurnTest, EscLeavesTheChatAsItWasBeforeTheTurn) {
  use(Dialect::chat);
  handle("setTimer", [](const Json&, const TurnContext&) { return ToolResult("Timer set."); });
  add_turn({"hi", "Hello!"});
  save_chat(*c);
  const std::string id = open_id();
  std::optional<SavedChat> mid_turn;
  vendor.reply(tool_round(Dialect::chat, {{"c1", "setTimer", "{}"}}));
  vendor.answer_rest([&](const VendorRequest&) {
    mid_turn = saved(id);
    c->cancel->set();  // Esc while the model works
    // The reply comes only once the turn has given up on it.
    ::testing::eventually([&] { return ui->replies().size() == 1; });
    return text_round(Dialect::chat, {"Too late."});
  });
  // The model's call holds the Esc flag until it ends, abandoned or not.
  const long flag_holders = c->cancel.use_count();

  send("set a timer");

  ASSERT_TRUE(mid_turn);
  EXPECT_EQ(mid_turn->turns.size(), 2u);  // the checkpoint was there
  ASSERT_EQ(ui->replies().size(), 1u);
  EXPECT_EQ(answer(), std::nullopt);
  EXPECT_TRUE(::testing::eventually([&] { return c->cancel.use_count() == flag_holders; }))
      << "the abandoned reply never ran out";
  const auto after = saved(id);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->turns, (core::ChatTurns{{"hi", "Hello!"}}));
  EXPECT_EQ(open_turns(), after->turns);
}

TEST_F(ChatTurnTest, ConsentQuestionsOfOneRoundComeOneAfterAnotherInTheMessagesLanguage) {
  use(Dialect::chat);
  handle("askFirst", [this](const Json& arguments, const TurnContext& turn) {
    core::ConfirmRequest request;
    request.title = "Do " + arguments.value("what", std::string()) + "?";
    ui->coming();
    const core::ConfirmAnswer said = turn.confirm(request);
    return ToolResult(said == core::ConfirmAnswer(true) ? "Done." : "The user didn't allow it.");
  });
  // A question stays open until the round's three tools have come to ask and the others are
  // held up: two questions at once would show then.
  ui->hold_questions_for(3);
  ui->answer(true);
  ui->answer(false);
  ui->answer(true);
  vendor.reply(tool_round(Dialect::chat, {{"a", "askFirst", R"({"what": "a"})"},
                                          {"b", "askFirst", R"({"what": "b"})"},
                                          {"c", "askFirst", R"({"what": "c"})"}}));
  vendor.reply(text_round(Dialect::chat, {"סיימתי."}));

  send("תעשה שלושה דברים בבקשה");

  const auto asked = ui->asked();
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_FALSE(ui->overlapped());
  for (const auto& request : asked) EXPECT_EQ(request.lang, "he");
  const auto results = tool_results(vendor.requests().at(1));
  EXPECT_EQ(std::count(results.begin(), results.end(), "Done."), 2);
  EXPECT_EQ(answer(), "סיימתי.");
}

TEST_F(ChatTurnTest, WithoutAWayToAskConsentIsRefused) {
  use(Dialect::chat);
  ui = std::make_shared<testing::ScriptedChatUi>(false);
  handle("askFirst", [](const Json&, const TurnContext& turn) {
    return ToolResult(turn.confirm ? "asked" : "The user didn't allow it.");
  });
  vendor.reply(tool_round(Dialect::chat, {{"a", "askFirst", "{}"}}));
  vendor.reply(text_round(Dialect::chat, {"Not allowed."}));

  send("do it");

  EXPECT_EQ(tool_results(vendor.requests().at(1)), std::vector<std::string>{"The user didn't allow it."});
  // Tools that need someone are not offered to a turn nobody attends.
  EXPECT_EQ(vendor.requests().at(0).body.find("\"askUser\""), std::string::npos);
}

// ---- Steering

TEST_F(ChatTurnTest, WordsTypedDuringToolsSteerTheReplyAndLaterOnesBecomeTheNextTurn) {
  use(Dialect::chat);
  handle("getEvents", [this](const Json&, const TurnContext&) {
    chat_send(*c, core::ChatMessage{"and tomorrow too", {}, {}, {}});
    return ToolResult("Standup at 9:00");
  });
  vendor.reply(tool_round(Dialect::chat, {{"c1", "getEvents", "{}"}}));
  std::atomic<bool> typed{false};
  vendor.answer_rest([&](const VendorRequest& request) {
    if (user_words(request).find("what's left?") != std::string::npos) return text_round(Dialect::chat, {"Nothing."});
    if (!typed.exchange(true)) chat_send(*c, core::ChatMessage{"what's left?", {}, {}, {}});  // after the last round
    return text_round(Dialect::chat, {"Standup today and tomorrow."});
  });

  send("what's on today?");

  const std::string steered = fmt::format(fmt::runtime(STEERED), "and tomorrow too");
  EXPECT_NE(user_words(vendor.requests().at(1)).find(steered), std::string::npos);
  EXPECT_EQ(open_turns().at(0)[0], "what's on today?\n\nand tomorrow too");
  EXPECT_EQ(answer(), "Standup today and tomorrow.");

  ASSERT_EQ(c->task_queue->size(), 1u);
  (*c->task_queue->take(0))();
  EXPECT_EQ(answer(1), "Nothing.");
  EXPECT_EQ(open_turns().at(1)[0], "what's left?");
}

TEST_F(ChatTurnTest, SwitchingChatsMidReplyStopsItAndSavesNothing) {
  use(Dialect::chat);
  const std::string id = open_id();
  ui->on_partial([this](const std::string& shown) {
    if (!shown.starts_with("*")) new_chat(*c);  // a status line comes before the reply
  });
  std::vector<std::string> pieces(50, "word ");
  vendor.reply(text_round(Dialect::chat, pieces));

  send("write me a long story");

  const auto partials = ui->partials();
  const auto reply_text = [](const std::string& shown) { return !shown.starts_with("*"); };
  EXPECT_EQ(std::count_if(partials.begin(), partials.end(), reply_text), 1);
  EXPECT_TRUE(ui->replies().empty());
  EXPECT_FALSE(saved(id));
  EXPECT_NE(open_id(), id);
  EXPECT_TRUE(open_turns().empty());
  EXPECT_TRUE(load_chats().empty());
}

TEST_F(ChatTurnTest, AHandlerThatRaisesIsOneFailedToolAndTheReplyGoesOn) {
  use(Dialect::chat);
  handle("scheduleTask", [](const Json&, const TurnContext&) -> ToolResult {
    throw std::runtime_error("the task store is broken");
  });
  const std::string id = open_id();
  std::optional<SavedChat> mid_turn;
  vendor.reply(tool_round(Dialect::chat, {{"c1", "scheduleTask", R"({"task": "water plants"})"}}));
  std::atomic<bool> answered{false};
  vendor.answer_rest([&](const VendorRequest&) {
    if (!answered.exchange(true)) mid_turn = saved(id);
    return text_round(Dialect::chat, {"I couldn't schedule it."});
  });

  send("remind me to water the plants every morning");

  EXPECT_EQ(tool_results(vendor.requests().at(1)), std::vector<std::string>{"Failed: the task store is broken"});
  EXPECT_FALSE(mid_turn);  // no checkpoint
  EXPECT_EQ(answer(), "I couldn't schedule it.");
  EXPECT_TRUE(memory::actions::load().empty());
  const auto turns = open_turns();
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0][2], "scheduleTask({\"task\": \"water plants\"}) → Failed: the task store is broken");
  bool traced = false;
  for (const Json& line : trace_lines()) {
    if (line.value("tool", "") == "scheduleTask") traced = line["error"] == "the task store is broken";
  }
  EXPECT_TRUE(traced);
}

// ---- When the model step fails

TEST(ModelFailure, EachFailureHasItsWordsInBothLanguages) {
  const auto failure = [](auto error) { return std::make_exception_ptr(error); };
  const HttpStatusError rejected(401, {}, "", "Unauthorized");
  const HttpStatusError forbidden(403, {}, "", "Forbidden");
  struct Case {
    std::exception_ptr error;
    std::string vendor;
    bool hebrew;
    std::optional<std::string> answer;
  } cases[] = {
      {failure(rejected), "anthropic", false, "Anthropic turned down the API key (401): check it in Settings."},
      {failure(forbidden), "openai", true, "OpenAI דחה את מפתח ה-API (403): בדוק אותו בהגדרות."},
      {failure(HttpStatusError(500, {}, "", "")), "openai", false, std::nullopt},
      {failure(base::HttpError(base::HttpError::Kind::Connect, "Connection refused")), "openai", false,
       "Couldn't reach OpenAI (Connection refused). Check the internet connection, then Retry."},
      {failure(base::HttpError(base::HttpError::Kind::Connect, "Connection refused")), "anthropic", true,
       "לא הצלחתי להגיע ל-Anthropic (Connection refused). בדוק את החיבור לאינטרנט ונסה שוב."},
      {failure(base::HttpError(base::HttpError::Kind::Connect, "Connection refused")), "apple", false, std::nullopt},
      {failure(Filtered("jailbreak")), "openai", false,
       "Azure's content filter blocked this, taking something in the chat for an attack on me. A new chat may "
       "get past it."},
      {failure(Filtered("jailbreak")), "openai", true,
       "מסנן התוכן של Azure חסם את זה: הוא חשב שמשהו בצ'אט הוא ניסיון תקיפה. צ'אט חדש אולי יעבור."},
      {failure(core::Cancelled()), "openai", false, std::nullopt},
      {failure(std::runtime_error("odd")), "openai", false, std::nullopt},
  };
  base::log::set_sink([](std::string_view) {});
  for (const Case& c : cases) EXPECT_EQ(model_failure(c.error, c.vendor, c.hebrew).answer, c.answer);
  base::log::set_sink({});
  EXPECT_EQ(model_failure(failure(Filtered("x")), "openai", false).error, "filtered");
  EXPECT_EQ(model_failure(failure(core::Cancelled()), "openai", false).error, "cancelled");
}

TEST_F(ChatTurnTest, ARejectedKeyIsAnsweredAndSavedLikeAnyAnswer) {
  use(Dialect::anthropic);
  vendor.reply(VendorReply::error(401, "invalid x-api-key"));

  send("hello");

  EXPECT_EQ(answer(), "Anthropic turned down the API key (401): check it in Settings.");
  EXPECT_EQ(saved(open_id())->turns.at(0)[1], "Anthropic turned down the API key (401): check it in Settings.");
}

// A chats file that cannot be written: the window would look as always, and the chat be gone at
// quit.
struct UnkeptChat {
  std::string message, answer, told, reason_ends;
};
class UnkeptChats : public ChatTurnTest, public ::testing::WithParamInterface<UnkeptChat> {};

TEST_P(UnkeptChats, TheAnswerIsShownWithWhyTheChatWasNotKept) {
  use(Dialect::chat);
  ::testing::put_folder_in_place_of(CHATS_PATH());
  vendor.reply(text_round(Dialect::chat, {GetParam().answer}));

  send(GetParam().message);

  ASSERT_TRUE(answer());
  const std::string shown = *answer();
  EXPECT_TRUE(shown.starts_with(GetParam().answer + "\n\n" + GetParam().told)) << shown;
  EXPECT_NE(shown.find(CHATS_PATH().string()), std::string::npos) << shown;
  EXPECT_TRUE(shown.ends_with(GetParam().reason_ends)) << shown;
  EXPECT_EQ(open_turns().at(0)[1], GetParam().answer) << "the note is for the window only";
}

INSTANTIATE_TEST_SUITE_P(
    BothLanguages, UnkeptChats,
    ::testing::Values(UnkeptChat{"when is lunch?", "At one.", "*Not kept: this chat could not be saved (",
                                 "), so it is gone once Orvessa quits.*"},
                      UnkeptChat{"מתי ארוחת הצהריים?", "באחת.", "*לא נשמר: לא הצלחתי לשמור את הצ'אט הזה (",
                                 "), והוא ייעלם כש-Orvessa ייסגר.*"}));

class CutStream : public ChatTurnTest, public ::testing::WithParamInterface<Dialect> {};

TEST_P(CutStream, WhatCameBeforeTheCutStaysWithTheErrorAfterIt) {
  use(GetParam());
  vendor.reply(cut_round(GetParam(), {"Lunch is at one, ", "in the small"}));

  send("when is lunch?");

  ASSERT_TRUE(answer());
  const std::string name = GetParam() == Dialect::anthropic ? "Anthropic" : "OpenAI";
  EXPECT_TRUE(answer()->starts_with("Lunch is at one, in the small\n\nCouldn't reach " + name + " (")) << *answer();
  EXPECT_TRUE(answer()->ends_with("). Check the internet connection, then Retry.")) << *answer();
  EXPECT_EQ(open_turns().at(0)[1], *answer()) << "kept as shown";
}

INSTANTIATE_TEST_SUITE_P(Dialects, CutStream,
                         ::testing::Values(Dialect::anthropic, Dialect::chat, Dialect::responses),
                         [](const auto& info) { return dialect_name(info.param); });

TEST_F(ChatTurnTest, ARefusedPortSaysTheVendorCouldNotBeReached) {
  int port = 0;
  {
    FakeVendor gone;
    port = gone.port();
  }
  settings({{"vendor", "openai"}, {"url", "http://127.0.0.1:" + std::to_string(port) + "/v1/chat/completions"}});

  send("hello");

  ASSERT_TRUE(answer());
  EXPECT_TRUE(answer()->starts_with("Couldn't reach OpenAI (")) << *answer();
}

TEST_F(ChatTurnTest, AFilteredReplyIsAskedOnceMoreWithoutEarlierNotes) {
  use(Dialect::chat);
  add_turn({"what did Dana write?", "She wrote about lunch.", "searchMyMessages({}) → lunch at 1"});
  vendor.reply(testing::chat::Stream().finish("content_filter").done().reply());
  vendor.reply(text_round(Dialect::chat, {"Here it is."}));

  send("and what did Omer say?");

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string again = user_words(requests[1]);
  EXPECT_NE(again.find(std::string(FILTERED_NOTE)), std::string::npos);
  EXPECT_EQ(again.find("lunch at 1"), std::string::npos);
  EXPECT_NE(user_words(requests[0]).find("lunch at 1"), std::string::npos);
  EXPECT_EQ(answer(), "Here it is.");
}

TEST_F(ChatTurnTest, AFilteredReplyWithNothingToLeaveOutEndsWithTheFilterAnswer) {
  use(Dialect::chat);
  vendor.reply(testing::chat::Stream().finish("content_filter").done().reply());

  send("hello");

  EXPECT_EQ(turn_requests().size(), 1u);
  EXPECT_TRUE(answer()->starts_with("Azure's content filter blocked this"));
}

TEST_F(ChatTurnTest, NoKeyCallsNothingAndAnswersNothing) {
  use(Dialect::anthropic);
  fake->answer(core::Op::load_api_key, std::string());

  send("hello");

  EXPECT_TRUE(vendor.requests().empty());
  EXPECT_EQ(answer(), std::nullopt);
  EXPECT_TRUE(load_chats().empty());
}

TEST_F(ChatTurnTest, AskedOnlyTheTimeItAnswersWithoutAModel) {
  use(Dialect::chat);

  send("  What time is it?? ");

  EXPECT_TRUE(turn_requests().empty());
  ASSERT_TRUE(answer());
  EXPECT_EQ(open_turns().at(0)[1], *answer());
}


// ---- What the turn answers by itself

TEST_F(ChatTurnTest, AnAddressAnswerIsKeptAndTheQuestionBeforeItAnswered) {
  use(Dialect::chat);
  add_turn({"how long to get home from the office?", "What's your home address?"});
  vendor.reply(text_round(Dialect::chat, {"About 20 minutes."}));

  send("12 Herzl St ");

  const auto facts = memory::facts();
  EXPECT_NE(std::find(facts.begin(), facts.end(), "Home address: 12 Herzl St"), facts.end());
  const std::string words = user_words(turn_requests().at(0));
  EXPECT_NE(words.find("how long to get home from the office?\n\n(Now: "), std::string::npos) << words;
  EXPECT_EQ(open_turns().at(1)[0], "12 Herzl St ");
  EXPECT_EQ(answer(), "About 20 minutes.");
}

// The local model server played by a fake vendor on the port the simulated Mac gives 1976.
class PrivateCloudTurn : public ChatTurnTest {
 protected:
  void SetUp() override {
    ChatTurnTest::SetUp();
    use(Dialect::anthropic);
  }
  void serve_on(int port) {
    base::files::make_private_dir(platform::sim_dir());
    base::files::write_atomic(platform::sim_dir() / "ports.json", "{\"1976\": " + std::to_string(port) + "}");
  }
  FakeVendor local;
};

TEST_F(PrivateCloudTurn, UsePccSwitchesTheChatAndLaterTurnsGoThere) {
  serve_on(local.port());
  local.answer_rest([](const VendorRequest& request) {
    if (request.path == "/health") return testing::echo_reply(request);
    if (request.body.find("Give this conversation a title") != std::string::npos) return VendorReply::error(400);
    return text_round(Dialect::chat, {"Hello from the cloud."});
  });

  send("Use PCC.");
  EXPECT_EQ(answer(), "This chat now uses Private Cloud Compute.");
  send("hello");

  EXPECT_TRUE(vendor.requests().empty());
  std::vector<VendorRequest> chats;
  for (const VendorRequest& request : local.requests()) {
    if (request.path == "/v1/chat/completions" && request.body.find("Give this conversation a title") == std::string::npos)
      chats.push_back(request);
  }
  ASSERT_FALSE(chats.empty());
  const Json body = chats.front().json();
  EXPECT_EQ(body["model"], "pcc");
  EXPECT_FALSE(body.contains("reasoning_effort"));
  EXPECT_EQ(chats.front().header("authorization"), "Bearer pcc");
  EXPECT_EQ(user_words(chats.front()).find("PCC"), std::string::npos) << "the switch is not told to the model";
  EXPECT_EQ(answer(1), "Hello from the cloud.");
  EXPECT_EQ(open_turns().at(0)[0], "Use PCC.");
}

TEST_F(PrivateCloudTurn, NoServerAndNoConsentSaysItIsNotRunning) {
  int gone = 0;
  {
    FakeVendor stopped;
    gone = stopped.port();
  }
  serve_on(gone);
  ui->answer(false);

  send("use pcc: what's new?");

  EXPECT_EQ(ui->asked().size(), 1u);
  EXPECT_EQ(answer(), "Private Cloud Compute isn't running: Orvessa needs Apple's fm serve in Terminal for it.");
  EXPECT_TRUE(turn_requests().empty());
}

// ---- What the turn looks up in the memory

class RecallTurn : public ChatTurnTest {
 protected:
  void SetUp() override {
    ChatTurnTest::SetUp();
    use(Dialect::chat);
    vendor.answer_rest([](const VendorRequest& request) {
      if (request.body.find("Give this conversation a title") != std::string::npos) return VendorReply::error(400);
      return text_round(Dialect::chat, {"Done."});
    });
  }
  // The words the model was given for the message.
  std::string told(const std::string& message) {
    const std::size_t before = turn_requests().size();
    send(message);
    const auto requests = turn_requests();
    return requests.size() > before ? user_words(requests.back()) : std::string("(not asked)");
  }
};

TEST_F(RecallTurn, EachKindOfQuestionGetsItsOwnLinesAndWords) {
  keep("WhatsApp", "Gal", "", "sent", "I'll send you the slides tonight", 5 * HOUR);
  keep("Wolt", "Wolt", "", "received", "Your order is on its way", 2 * HOUR, Json{{"read", "notification"}});
  struct Case {
    std::string message;
    std::string how;  // empty: no recalled block
    std::string line;
  } cases[] = {
      {"hi!", "", ""},
      {"what time is it in Tokyo?", "", ""},
      {"did anyone send a message about the zanzibar trip?", std::string(RECALL_ABOUT), "(nothing)\n"},
      {"איזו הודעה שלחה דנה על זנזיבר", std::string(RECALL_ABOUT), "(nothing)\n"},
      {"what did I promise Gal?", std::string(PROMISES_ABOUT), "I'll send you the slides tonight"},
      {"when does my order arrive?", std::string(NOTIFICATIONS_ABOUT), "Your order is on its way"},
  };
  for (const Case& c : cases) {
    const std::string words = told(c.message);
    if (c.how.empty()) {
      EXPECT_EQ(words.find("=== START ==="), std::string::npos) << c.message << ": " << words;
      continue;
    }
    EXPECT_NE(words.find(c.how), std::string::npos) << c.message << ": " << words;
    EXPECT_NE(words.find(c.line), std::string::npos) << c.message << ": " << words;
    EXPECT_NE(words.find("=== END ===\n\nMy message: " + c.message + "\n\n(Now: "), std::string::npos) << words;
  }
}

TEST_F(RecallTurn, AFilteredReplyIsAskedAgainWithoutTheRecalledBlock) {
  keep("WhatsApp", "Gal", "", "sent", "I'll send you the slides tonight", 5 * HOUR);
  vendor.reply(testing::chat::Stream().finish("content_filter").done().reply());

  send("what did I promise Gal?");

  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  const std::string again = user_words(requests[1]);
  EXPECT_EQ(again.find("slides tonight"), std::string::npos);
  EXPECT_NE(again.find("what did I promise Gal?"), std::string::npos);
  EXPECT_NE(again.find(std::string(FILTERED_NOTE)), std::string::npos);
  ASSERT_EQ(ui->replies().size(), 1u);
  EXPECT_EQ(ui->replies()[0].used.size(), 1u);
}

// ---- The answer

TEST_F(ChatTurnTest, AJsonAnswerIsPutInWordsOrFlattenedWhenThatFails) {
  use(Dialect::chat);
  const std::string data = R"({"temperature": 24, "sky": "clear"})";
  vendor.reply(text_round(Dialect::chat, {data}));
  vendor.reply(VendorReply::json(testing::chat::completion("It is 24 degrees and clear.")));
  send("weather?");
  EXPECT_EQ(answer(), "It is 24 degrees and clear.");
  const auto requests = turn_requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_NE(requests[1].body.find("in English"), std::string::npos);

  vendor.reply(text_round(Dialect::chat, {"```json\n" + data + "\n```"}));
  vendor.reply(VendorReply::error(400, "turned down"));
  send("and now?");
  EXPECT_EQ(answer(1), json_lines(data));
}

TEST_F(ChatTurnTest, AppWorkRulesComeWithAppControlAndDocumentRulesWithAnEdit) {
  use(Dialect::chat);
  const auto instructions = [this](const std::string& message) {
    vendor.reply(text_round(Dialect::chat, {"Done."}));
    send(message);
    const Json body = turn_requests().back().json();
    return body["messages"][0]["content"].get<std::string>();
  };
  std::string said = instructions("rewrite the second paragraph of my doc");
  EXPECT_NE(said.find(std::string(APP_WORK_SAID) + std::string(DOC_EDIT_SAID)), std::string::npos) << said;
  said = instructions("open the app");
  EXPECT_NE(said.find(APP_WORK_SAID), std::string::npos);
  EXPECT_EQ(said.find(DOC_EDIT_SAID), std::string::npos);
  fake->lack(core::Op::app_control);
  said = instructions("rewrite the second paragraph of my doc");
  EXPECT_EQ(said.find(APP_WORK_SAID), std::string::npos);
  EXPECT_EQ(said.find(DOC_EDIT_SAID), std::string::npos);
}

// A daily task kept in the task store, shown on the chat's page; a goal when asked.
long long task_on_page(TextControl& c, const std::string& words, bool goal = false) {
  memory::tasks::NewTask added;
  added.task = words;
  added.at = "09:00";
  added.repeat = "daily";
  added.goal = goal;
  const long long id = memory::tasks::add(added);
  c.chat.with([&](ChatState& s) { s.about_task = static_cast<long>(id); });
  return id;
}

TEST_F(ChatTurnTest, ACloudTurnOnATaskPageIsToldTheTaskAndItsLastThreeRuns) {
  use(Dialect::chat);
  const long long id = task_on_page(*c, "Check the price of flights to Lisbon");
  Json chats = Json::array();
  const double now = base::clock().time();
  const char* answers[] = {"oldest run", "third run", "second run", "newest run"};
  for (int i = 0; i < 4; ++i) {
    SavedChat run;
    run.id = std::to_string(i + 1);
    run.at = now - (4 - i) * 86400;
    run.task = static_cast<long>(id);
    run.title = "⏰ Check the price of flights to Lisbon";
    run.turns = {{"Check the price of flights to Lisbon", answers[i]}};
    chats.push_back(run.json());
  }
  {
    std::lock_guard lock(_CHATS_LOCK());
    _write_chats(chats);
  }
  vendor.reply(text_round(Dialect::chat, {"Done."}));

  send("make it weekly");

  const VendorRequest asked = turn_requests().at(0);
  const std::string words = user_words(asked);
  EXPECT_NE(words.find("(I'm looking at my scheduled task number " + std::to_string(id) + " in Orvessa"),
            std::string::npos)
      << words;
  EXPECT_NE(words.find("The task: \"Check the price of flights to Lisbon\"\nRepeats: daily, next "), std::string::npos);
  const auto newest = words.find("newest run");
  const auto second = words.find("second run");
  const auto third = words.find("third run");
  EXPECT_TRUE(newest < second && second < third && third != std::string::npos) << words;
  EXPECT_EQ(words.find("oldest run"), std::string::npos);
  EXPECT_NE(words.find(")\n\nmake it weekly"), std::string::npos);
  EXPECT_NE(asked.body.find("\"changeTask\""), std::string::npos) << "the task tools come with its page";
  EXPECT_EQ(open_turns().at(0)[0], "make it weekly");
}

TEST_F(ChatTurnTest, CardsShownDuringTheTurnEndTheAnswerInTheMessagesDirection) {
  use(Dialect::chat);
  vendor.reply(tool_round(Dialect::chat, {{"c1", "showCards", R"({"items": [{"title": "מלון ים"}]})"}}));
  vendor.reply(text_round(Dialect::chat, {"הנה."}));

  send("תראה לי מלונות בחיפה");

  ASSERT_TRUE(answer());
  const auto [words, cards] = cards_in(*answer());
  EXPECT_EQ(words, "הנה.");
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].title, "מלון ים");
  EXPECT_EQ(cards[0].rtl, true);
}

// ---- The on-device model, through the real helper

class OnDeviceTurn : public ChatTurnTest {
 protected:
  void SetUp() override {
    ChatTurnTest::SetUp();
    settings({{"vendor", "apple"}});
    setenv("KELBRIN_FM_URL", vendor.url("").c_str(), 1);
  }
  void TearDown() override {
    ChatTurnTest::TearDown();
    unsetenv("KELBRIN_FM_URL");
  }
};

// What the on-device model says to one request, streamed when the request asks for it.
VendorReply model_says(const VendorRequest& request, const std::string& said) {
  if (request.json().value("stream", false)) return text_round(Dialect::chat, {said});
  return VendorReply::json(testing::chat::completion(said));
}

bool asks_gate(const VendorRequest& request) {
  return request.body.find("Is this asking about something in the user's own life") != std::string::npos;
}

TEST_F(OnDeviceTurn, TheRecallGateDecidesWhetherAnOrdinaryQuestionIsLookedUp) {
  keep("WhatsApp", "Dana", "Dana", "received", "lunch is at the harbour at noon", HOUR);
  for (const std::string gate : {"no", "yes"}) {
    vendor.answer_rest([gate](const VendorRequest& request) {
      if (asks_gate(request)) return model_says(request, gate);
      if (request.body.find("Does this message contain information") != std::string::npos)
        return model_says(request, "yes");
      return testing::echo_reply(request);
    });
    const std::size_t before = vendor.requests().size();
    send("where is lunch with Dana at the harbour?");
    const auto requests = vendor.requests();
    bool gated = false;
    bool recalled = false;
    for (std::size_t i = before; i < requests.size(); ++i) {
      gated = gated || asks_gate(requests[i]);
      recalled = recalled || requests[i].body.find("lunch is at the harbour") != std::string::npos;
    }
    EXPECT_TRUE(gated) << gate;
    EXPECT_EQ(recalled, gate == "yes");
  }
}

TEST_F(OnDeviceTurn, APersonQuestionSendsAllThatIsKnownOfThem) {
  keep("WhatsApp", "Dana Levi", "Dana Levi", "received", "did you get the contract?", HOUR);
  vendor.answer_rest([](const VendorRequest& request) { return testing::echo_reply(request); });

  send("tell me about Dana Levi");

  const auto requests = vendor.requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const VendorRequest& request) {
    return request.body.find("This is all my Mac knows about the person I asked about") != std::string::npos &&
           request.body.find("did you get the contract?") != std::string::npos;
  }));
  EXPECT_FALSE(std::any_of(requests.begin(), requests.end(), asks_gate)) << "a person question needs no gate";
}

TEST_F(OnDeviceTurn, AnEnglishAnswerToHebrewIsTranslatedAndAHebrewOneKept) {
  base::files::make_private_dir(platform::sim_dir());
  base::files::write_atomic(
      platform::sim_dir() / "translation.json",
      base::dump({{"installed", Json::array({Json::array({"en", "he"})})},
                  {"dictionary", {{"en>he", {{"The meeting is at nine.", "הפגישה בתשע."}}}}}}));
  std::string reply = "The meeting is at nine.";
  vendor.answer_rest([&reply](const VendorRequest& request) {
    return model_says(request, asks_gate(request) ? "no" : reply);
  });

  send("מתי הפגישה?");
  EXPECT_EQ(answer(), "הפגישה בתשע.");

  reply = "הפגישה מחר בשעה תשע";  // ten Hebrew letters and more
  send("ומחר?");
  EXPECT_EQ(answer(1), reply);
}

TEST_F(OnDeviceTurn, AnAnswerToTheGoalsQuestionOnItsPageGoesIntoItsNotes) {
  const long long id = task_on_page(*c, "Find me a hotel in Lisbon", true);
  ASSERT_TRUE(memory::tasks::set_notes(id, "Two hotels seen", std::string("Which dates?")));
  vendor.answer_rest([](const VendorRequest& request) { return testing::echo_reply(request); });

  send("June 3 to 6");

  EXPECT_EQ(answer(), "Got it: the goal goes on with that on its next run.");
  const auto tasks = memory::tasks::load();
  ASSERT_EQ(tasks.size(), 1u);
  EXPECT_EQ(tasks[0].notes, "Two hotels seen\nThe user answered \"Which dates?\": June 3 to 6");
  EXPECT_EQ(fake->calls_of("tasks_changed").size(), 1u);
  EXPECT_EQ(open_turns().at(0)[1], *answer());
}

TEST_F(OnDeviceTurn, WhatTheMessageToldIsOfferedAfterTheAnswerOnlyWhenSomeoneIsThere) {
  vendor.answer_rest([](const VendorRequest& request) {
    if (request.body.find("lasting facts about its writer") != std::string::npos)
      return model_says(request, "Daughter: Noa");
    if (asks_gate(request)) return model_says(request, "no");
    return model_says(request, "Good luck to her!");
  });

  ui->answer(std::string("Remember"));
  send("My daughter Noa starts school tomorrow");
  ASSERT_EQ(ui->asked().size(), 1u);
  const auto kept = memory::facts();
  EXPECT_NE(std::find(kept.begin(), kept.end(), "Daughter: Noa"), kept.end());

  ui = std::make_shared<testing::ScriptedChatUi>(true, true);  // a scheduled run's interface
  send("My son Omer starts school tomorrow");
  EXPECT_EQ(answer(), "Good luck to her!");
  EXPECT_TRUE(ui->asked().empty());
}

TEST_F(OnDeviceTurn, TheHelperAnswersAndWordsTypedMeanwhileQueueTurnsOfTheirOwn) {
  std::atomic<bool> typed{false};
  vendor.answer_rest([&](const VendorRequest& request) {
    if (!typed.exchange(true)) chat_send(*c, core::ChatMessage{"and then?", {}, {}, {}});
    return testing::echo_reply(request);
  });

  send("hello there");

  ASSERT_TRUE(answer());
  EXPECT_TRUE(answer()->starts_with("You said:")) << *answer();
  EXPECT_NE(answer()->find("hello there"), std::string::npos);
  EXPECT_EQ(c->task_queue->size(), 1u);
  const auto turns = open_turns();
  ASSERT_EQ(turns.size(), 1u);
  EXPECT_EQ(turns[0].size(), 2u);  // no notes are kept for the on-device model
  EXPECT_EQ(saved(open_id())->turns, turns);
}

TEST_F(OnDeviceTurn, TooLongIsAskedAgainWithTheLastTurnOnly) {
  add_turn({"alpha question", "alpha answer"});
  add_turn({"gamma question", "gamma answer"});
  // Every chat with more than the last earlier turn is too long; so is the helper's own try
  // without them, so that the turn must ask again itself.
  vendor.answer_rest([&](const VendorRequest& request) {
    const bool needs = request.body.find("Pick what the user's message needs") != std::string::npos;
    const bool last_only = request.body.find("gamma answer") != std::string::npos &&
                           request.body.find("alpha answer") == std::string::npos;
    if (needs || last_only) return testing::echo_reply(request);
    return VendorReply::error(400, "This model's maximum context length is exceeded");
  });

  send("and the last one?");

  ASSERT_TRUE(answer());
  EXPECT_TRUE(answer()->starts_with("You said:")) << *answer();
  const auto requests = vendor.requests();
  EXPECT_TRUE(std::any_of(requests.begin(), requests.end(), [](const VendorRequest& request) {
    return request.body.find("gamma answer") != std::string::npos &&
           request.body.find("alpha answer") == std::string::npos;
  }));
}

TEST_F(OnDeviceTurn, StillTooLongEndsWithoutAnAnswer) {
  add_turn({"alpha question", "alpha answer"});
  vendor.answer_rest([](const VendorRequest&) {
    return VendorReply::error(400, "This model's maximum context length is exceeded");
  });

  send("and the last one?");

  ASSERT_EQ(ui->replies().size(), 1u);
  EXPECT_EQ(answer(), std::nullopt);
}

}  // namespace
}  // namespace agent
