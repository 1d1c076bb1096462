#include "core/live_correction.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>

#include "base/clock.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/day_counts.h"
#include "core/typing_test_fixture.h"

namespace core::test {
namespace {

using Corrections = std::map<std::string, std::string>;
using ::testing::FakeField;

// The fake desktop with a user at the keyboard: keys typed while a fix holds them wait and
// land, in order, when the hold ends.
class Desk : public ::testing::FakeBackend {
 public:
  Desk() { replace_keys<HeldKeys>(*this); }
  void type(const std::string& keys) {
    if (holding_) {
      held_ += keys;
      return;
    }
    fake_field().edit_focused([&](FakeField& f) { f.text += keys; });
  }
  // Run on the worker when a fix takes the keys: before the keys are held, and once held.
  std::function<void()> before_hold = [] {};
  std::function<void()> during_hold = [] {};

 private:
  struct Scope : core::HoldScope {
    Scope(Desk& d, std::unique_ptr<core::HoldScope> inner) : desk(d), inner(std::move(inner)) {}
    ~Scope() override {
      desk.holding_ = false;
      desk.type(std::exchange(desk.held_, std::string()));
    }
    Desk& desk;
    std::unique_ptr<core::HoldScope> inner;
  };
  class HeldKeys : public ::testing::FakeKeys {
   public:
    HeldKeys(std::shared_ptr<::testing::FakeRecorder> recorder, EditFocused edit, Desk& desk)
        : FakeKeys(std::move(recorder), std::move(edit)), desk_(desk) {}
    std::unique_ptr<core::HoldScope> holding() override {
      desk_.before_hold();
      auto inner = FakeKeys::holding();
      desk_.holding_ = true;
      desk_.during_hold();
      return std::make_unique<Scope>(desk_, std::move(inner));
    }

   private:
    Desk& desk_;
  };

  std::atomic<bool> holding_{false};
  std::string held_;
};

class LiveTest : public TypingTest {
 protected:
  void SetUp() override {
    TypingTest::SetUp();
    desk = std::make_shared<Desk>();
    desk->lack(Op::guesses);
    desk->lack(Op::correction);
    set_backend(desk);
    // These tests call the key handler's entry points directly, each for the key now handled.
    desk->answer(Op::take_undo, true);
    desk->answer(Op::hold_enter, true);
    clock = std::make_shared<base::TestClock>();
    base::set_clock(clock);
    c = TextControl::create();
  }
  void TearDown() override {
    // A timer thread may still wait on this clock: it outlives the test.
    static std::vector<std::shared_ptr<base::TestClock>> kept;
    kept.push_back(clock);
    base::set_clock(nullptr);
    TypingTest::TearDown();
  }

  std::shared_ptr<FakeField> field(const std::string& text, const std::string& name = "box") {
    FakeField f;
    f.name = name;
    f.text = text;
    return desk->focus(f);
  }
  // Runs a job on a thread of its own, moving the test clock on whenever it waits.
  template <class F>
  void run(F job) {
    std::atomic<bool> started{false}, done{false};
    std::thread t([&] {
      started = true;
      job();
      done = true;
    });
    while (!started) std::this_thread::yield();
    while (!done) {
      if (clock->waiters() > 0) clock->advance(0.01);
      std::this_thread::yield();
    }
    t.join();
  }
  // Runs the jobs queued on the controller's worker, one at a time.
  void drain() {
    while (c->task_queue->size() > 0) {
      auto job = c->task_queue->take(0);
      if (job) run(*job);
    }
  }
  // The queued jobs run here with the clock standing still, for jobs that never wait: run()
  // moves the clock for any waiter, and a Return's fallback timer is one that must not fire.
  void drain_with_clock_still() {
    while (auto job = c->task_queue->take(0)) (*job)();
  }
  bool check(std::optional<std::string> typed = " ", bool sent = false) {
    bool made = false;
    run([&] { made = check_active_text(*c, CHECK_DELAY, typed, sent); });
    return made;
  }
  void checker(Corrections corrections, std::map<std::string, Texts> guesses = {}) {
    desk->restore(Op::guesses);
    desk->restore(Op::correction);
    desk->script<std::optional<std::string>(const std::string&, const std::string&)>(
        Op::correction, [=](const std::string& w, const std::string&) {
          auto it = corrections.find(w);
          return it == corrections.end() ? std::optional<std::string>() : it->second;
        });
    desk->script<Texts(const std::string&, const std::string&)>(
        Op::guesses, [=](const std::string& w, const std::string&) {
          auto it = guesses.find(w);
          return it == guesses.end() ? Texts{} : it->second;
        });
  }
  base::Json dictionary() { return (*settings())["dictionary"]; }

  std::shared_ptr<Desk> desk;
  std::shared_ptr<base::TestClock> clock;
  std::shared_ptr<TextControl> c;
};

TEST_F(LiveTest, WordOnTheWrongLayoutIsRewrittenAndTheLayoutSwitched) {
  auto f = field("akuo ");
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "שלום ");
  EXPECT_EQ(desk->layout(), "he");
  auto fixed = c->typing.get().fixed;
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->before, "akuo ");
  EXPECT_EQ(fixed->after, "שלום ");
  EXPECT_EQ(fixed->layout, "he");
  // The keystrokes were written inside the hold.
  auto ops = desk->ops_called();
  auto begin = std::find(ops.begin(), ops.end(), "holding");
  auto typed = std::find(begin, ops.end(), "retype");
  EXPECT_NE(typed, ops.end());
  EXPECT_NE(std::find(typed, ops.end(), "holding"), ops.end());
  EXPECT_EQ(stats()[base::local_day_key(clock->time())]["layout"], 1);
}

TEST_F(LiveTest, KeysTypedDuringTheRewriteLandAfterItInOrder) {
  auto f = field("akuo ");
  desk->before_hold = [&] { desk->type("ng"); };  // typed after the field was read
  desk->during_hold = [&] {
    desk->type("1");
    desk->type("2");
  };
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "שלום מע12");
}

TEST_F(LiveTest, FixIsDroppedWhenTheFieldChangedUnderneath) {
  auto f = field("akuo ");
  desk->before_hold = [&] { f->text = "X" + f->text; };
  EXPECT_FALSE(check());
  EXPECT_EQ(f->text, "Xakuo ");
  EXPECT_EQ(desk->count("retype") + desk->count("set_text"), 0);
  EXPECT_FALSE(c->typing.get().fixed);
  EXPECT_EQ(desk->layout(), "en");
}

TEST_F(LiveTest, FixIsDroppedWhenFocusMovedToAnotherApplication) {
  auto f = field("akuo ");
  std::shared_ptr<FakeField> other;
  desk->before_hold = [&] {
    desk->set_front_app("Notes");
    other = field("akuo ", "notes");
  };
  EXPECT_FALSE(check());
  EXPECT_EQ(f->text, "akuo ");
  EXPECT_EQ(other->text, "akuo ");
  EXPECT_EQ(desk->count("retype") + desk->count("set_text"), 0);
}

TEST_F(LiveTest, AMessagesFirstWordTakesItsCapitalWhateverEndsIt) {
  for (const auto& [words, after] : std::vector<std::pair<std::vector<std::string>, std::string>>{
           {{"hello ", "world "}, "Hello world "},
           {{"hello. ", "world "}, "Hello. World "},
           {{"hello, ", "world "}, "Hello, world "},
       }) {
    auto f = field("");
    for (const std::string& word : words) {
      f->text += word;
      check();
    }
    EXPECT_EQ(f->text, after);
  }
}

TEST_F(LiveTest, AFieldThatRefusesTheWriteKeepsTheTypedText) {
  auto f = field("akuo ");
  desk->script<void(const int&, const std::string&, const bool&)>(
      Op::retype, [](const int&, const std::string&, const bool&) {});
  check();
  EXPECT_EQ(f->text, "akuo ");
  undo_fix(*c);
  drain();
  EXPECT_EQ(f->text, "akuo ");
}

TEST_F(LiveTest, CommandZRestoresTheTypedTextAndTheWordIsNotFixedAgain) {
  checker({{"wrold", "world"}});
  auto f = field("hello wrold ");
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "Hello world ");
  undo_fix(*c);
  drain();
  EXPECT_EQ(f->text, "hello wrold ");
  EXPECT_FALSE(c->typing.get().fixed);
  EXPECT_EQ(dictionary(), base::Json::array({"wrold"}));
  EXPECT_EQ(stats()[base::local_day_key(clock->time())]["undone"], 1);

  desk->forget_calls();
  EXPECT_FALSE(check());
  f->text += "again ";
  EXPECT_FALSE(check());
  EXPECT_EQ(f->text, "hello wrold again ");
  EXPECT_EQ(desk->count("retype") + desk->count("set_text"), 0);
}

TEST_F(LiveTest, UndoneSlipsAndTheLoneINeverEnterTheDictionary) {
  checker({{"teh", "the"}}, {{"teh", {"the"}}});
  auto f = field("so teh ");
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "So the ");
  undo_fix(*c);
  drain();
  EXPECT_EQ(f->text, "so teh ");

  f = field("so i ");
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "So I ");
  undo_fix(*c);
  drain();
  EXPECT_EQ(f->text, "so i ");
  EXPECT_EQ(dictionary(), base::Json::array());
}

TEST_F(LiveTest, UndoOfALayoutFixSwitchesBackAndLearnsNothing) {
  auto f = field("akuo ");
  check();
  undo_fix(*c);
  drain();
  EXPECT_EQ(f->text, "akuo ");
  EXPECT_EQ(desk->layout(), "en");
  EXPECT_EQ(dictionary(), base::Json::array());
  EXPECT_FALSE(c->typing.get().respelled);
}

TEST_F(LiveTest, AFixUndoneByHandIsNotMadeAgainAndTheWordIsLearned) {
  checker({{"zorvik", "zorro"}});
  auto f = field("so zorvik ");
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "So zorro ");
  f->text = "So zorvik ";  // erased and typed again
  EXPECT_FALSE(check());
  EXPECT_EQ(f->text, "So zorvik ");
  EXPECT_EQ(dictionary(), base::Json::array({"zorvik"}));
}

TEST_F(LiveTest, ALayoutFixUndoneByHandIsNotMadeAgain) {
  auto f = field("akuo ");
  EXPECT_TRUE(check());
  f->text = "akuo ";
  EXPECT_FALSE(check());
  EXPECT_EQ(f->text, "akuo ");
  EXPECT_EQ(c->typing.get().kept, "akuo ");
}

TEST_F(LiveTest, QueuedCheckRunsOnTheWorkerThroughTheControllersFeatures) {
  Features features;
  install_live_correction(features);
  c = TextControl::create({}, features);
  auto f = field("akuo ");
  c->queue_check(" ");
  drain();
  EXPECT_EQ(f->text, "שלום ");
}

TEST_F(LiveTest, FieldsAndApplicationsLeftAlone) {
  struct Case {
    const char* name;
    std::function<void(FakeField&)> field;
    const char* app;
    std::optional<std::string> typed;
  };
  checker({{"wrold", "world"}});
  const Case cases[] = {
      {"password", [](FakeField& f) { f.is_private = true; }, "TextEdit", " "},
      {"off_list_app", [](FakeField&) {}, "UTM", " "},
      {"search_box_on_return", [](FakeField& f) { f.search = true; }, "Safari", "\n"},
      {"name_picker", [](FakeField& f) { f.name_selection = true; }, "Mail", " "},
  };
  for (const Case& k : cases) {
    FakeField f;
    f.text = std::string("hello wrold") + *k.typed;
    k.field(f);
    auto focused = desk->focus(f);
    desk->set_front_app(k.app);
    desk->forget_calls();
    EXPECT_FALSE(check(k.typed)) << k.name;
    EXPECT_EQ(focused->text, f.text) << k.name;
    EXPECT_EQ(desk->count("retype") + desk->count("set_text"), 0) << k.name;
  }
}

TEST_F(LiveTest, AlwaysEnglishApplicationKeepsTheTextAndSwitchesToEnglish) {
  desk->set_front_app("Terminal");
  auto f = field("akuo ");
  desk->keys().set_layout("he");
  EXPECT_FALSE(check());
  EXPECT_EQ(f->text, "akuo ");
  EXPECT_EQ(desk->layout(), "en");
}

TEST_F(LiveTest, ASingleShortWordIsNeverChecked) {
  auto f = field("ab ");
  desk->forget_calls();
  EXPECT_FALSE(check());
  EXPECT_EQ(desk->count("holding"), 0);
}

TEST_F(LiveTest, SpellingFixBeforeTheCaretLeavesTheTextAfterIt) {
  checker({{"wrold", "world"}});
  auto f = field("Hello wrold and more");
  f->caret = 12;
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "Hello world and more");
  EXPECT_EQ(desk->count("set_text"), 0);
  EXPECT_EQ(desk->calls_of("retype").back(), base::Json::array({5, "orld ", false}));
}

TEST_F(LiveTest, SpellingFixIsWrittenInPlaceWhenTheCaretMovedMeanwhile) {
  checker({{"wrold", "world"}});
  auto f = field("Hello wrold and more");
  f->caret = 12;
  desk->before_hold = [&] { f->caret = 3; };  // an arrow key before the keys were held
  EXPECT_TRUE(check());
  EXPECT_EQ(f->text, "Hello world and more");
  EXPECT_EQ(desk->count("retype"), 0);
  EXPECT_EQ(desk->count("set_text"), 1);
}

TEST_F(LiveTest, HeldReturnSendsOnceWhenItsJobWins) {
  checker({{"wrold", "world"}});
  auto f = field("Hello wrold");
  c->typing.with([](TypingState& t) { t.last_char = "d"; });
  EXPECT_TRUE(hold_send(*c, std::nullopt));
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));  // the timer waits
  drain();
  EXPECT_EQ(f->text, "Hello world");
  // The job called the timer off: nothing waits on the clock, so its time passing sends nothing.
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 0; }));
  clock->advance(1.0);
  EXPECT_EQ(desk->count("press_enter"), 1);
}

TEST_F(LiveTest, HeldReturnSendsOnceWhenItsTimerWins) {
  checker({{"wrold", "world"}});
  auto f = field("Hello wrold");
  EXPECT_TRUE(hold_send(*c, std::nullopt));
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));
  clock->advance(SEND_WAIT);  // the worker was busy all along
  ASSERT_TRUE(eventually([&] { return desk->count("press_enter") == 1; }));
  drain();
  EXPECT_EQ(f->text, "Hello wrold");
  EXPECT_EQ(desk->count("press_enter"), 1);
}

TEST_F(LiveTest, ReturnNotHeldInANamePickerWithShiftOrWhilePaused) {
  FakeField picker;
  picker.name_selection = true;
  desk->focus(picker);
  EXPECT_FALSE(hold_send(*c, std::nullopt));
  field("hi");
  c->typing.with([](TypingState& t) { t.shifts = {"shift"}; });
  EXPECT_FALSE(hold_send(*c, std::nullopt));
  c->typing.with([](TypingState& t) { t.shifts.clear(); });
  c->paused = true;
  EXPECT_FALSE(hold_send(*c, std::nullopt));
  c->paused = false;
  EXPECT_FALSE(hold_send(*c, "cmd"));  // Command-Return gets a spelling pass only in submit mode
  EXPECT_EQ(desk->count("hold_enter"), 0);
  EXPECT_TRUE(hold_send(*c, std::nullopt));
  drain();
  EXPECT_EQ(desk->count("press_enter"), 1);
}

TEST_F(LiveTest, SpellCheckOnSendAsksEachWordAndEscSendsNothing) {
  save_config({{"spell_mode", "submit"}});
  checker({}, {{"wrold", {"world"}}, {"hapy", {"happy"}}, {"zorvik", {"zorro"}}});
  auto f = field("wrold zorvik hapy");
  std::vector<std::optional<std::string>> answers{"world", "zorvik", std::nullopt};
  std::size_t asked = 0;
  desk->script<std::optional<std::string>(const FieldRef&, const std::string&, const Texts&,
                                          const std::optional<long>&)>(
      Op::pick_spelling,
      [&](const FieldRef&, const std::string&, const Texts&, const std::optional<long>&) {
        return answers[asked++];
      });
  EXPECT_TRUE(hold_send(*c, std::nullopt));
  drain();
  EXPECT_EQ(asked, 3u);
  EXPECT_EQ(f->text, "wrold zorvik hapy");
  EXPECT_EQ(desk->count("press_enter"), 0);
  EXPECT_EQ(dictionary(), base::Json::array({"zorvik"}));  // "Keep" learned it
  EXPECT_FALSE(c->typing.get().picking);

  answers = {"world", "happy"};
  asked = 0;
  f->text = "wrold hapy wrold";
  EXPECT_TRUE(hold_send(*c, "cmd"));
  drain();
  EXPECT_EQ(asked, 2u);  // the repeated word takes the same choice
  EXPECT_EQ(f->text, "world happy world");
  EXPECT_EQ(desk->calls_of("press_enter").back(), base::Json::array({"cmd"}));
}

TEST_F(LiveTest, SentMessageKeptOnlyWhenTheBoxEmpties) {
  save_config({{"remember_messages", true}, {"auto_spell", false}});
  std::vector<MessageRow> kept;
  Services services;
  services.add = [&](const std::vector<MessageRow>& rows) { kept.insert(kept.end(), rows.begin(), rows.end()); };
  c = TextControl::create(services);
  auto f = field("see you at noon");
  desk->set_front_app("Messages");
  EXPECT_TRUE(hold_send(*c, std::nullopt));
  drain_with_clock_still();
  EXPECT_EQ(desk->count("press_enter"), 1);
  f->text = "";
  clock->advance(SENT_WAIT);
  ASSERT_TRUE(eventually([&] { return desk->count("watch_replies") == 1; }));
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].text, "see you at noon");
  EXPECT_EQ(kept[0].direction, "sent");
  EXPECT_EQ(kept[0].app, "Messages");

  f->text = "https://example.com";  // a location box keeps its text after Return
  EXPECT_TRUE(hold_send(*c, std::nullopt));
  drain_with_clock_still();
  const int reads = desk->count("field_value");
  clock->advance(SENT_WAIT + 0.1);
  // The timer's thread reads the box once more and keeps nothing; the test ends only after
  // that read, as the thread would otherwise reach a back end the next test has replaced.
  ASSERT_TRUE(eventually([&] { return desk->count("field_value") > reads; }));
  EXPECT_EQ(kept.size(), 1u);
}

TEST_F(LiveTest, HebrewLetterInAnAlwaysEnglishApplicationBecomesItsKey) {
  desk->set_front_app("Terminal");
  field("lש");
  run([&] { enforce_layout(*c, "ש"); });
  EXPECT_EQ(desk->calls_of("retype").back(), base::Json::array({1, "a", false}));
  EXPECT_EQ(desk->layout(), "en");
  desk->set_front_app("TextEdit");
  desk->forget_calls();
  run([&] { enforce_layout(*c, "ש"); });
  EXPECT_EQ(desk->count("retype"), 0);
}

TEST_F(LiveTest, SnippetWithACursorMarkTypedOverItsTrigger) {
  desk->script<TextMap()>(Op::snippet_triggers, [] { return TextMap{{";sig", "Best,{cursor} Dana"}}; });
  auto f = field("hi ;sig ");
  c->typing.with([](TypingState& t) { t.word = ";sig"; });
  EXPECT_TRUE(expand(*c));
  drain();
  EXPECT_EQ(f->text, "hi Best, Dana");
  EXPECT_EQ(desk->calls_of("caret_left").back(), base::Json::array({5}));

  // The same trigger typed on the Hebrew layout.
  f = field("ףדןע ");
  c->typing.with([](TypingState& t) { t.word = "ףדןע"; });
  EXPECT_TRUE(expand(*c));
  drain();
  EXPECT_EQ(f->text, "Best, Dana");
  c->typing.with([](TypingState& t) { t.word = "sig"; });
  EXPECT_FALSE(expand(*c));
}

TEST_F(LiveTest, ReturnGoesOutWhenItsCheckFails) {
  field("Hello wrold");
  desk->script<std::pair<FieldRef, std::optional<std::string>>()>(
      Op::focused_text, []() -> std::pair<FieldRef, std::optional<std::string>> {
        throw std::runtime_error("the field went away");
      });
  run([&] { fix_then_enter(*c); });
  EXPECT_EQ(desk->count("press_enter"), 1);
}

TEST_F(LiveTest, CancelledSnippetDialogLeavesTheTrigger) {
  desk->script<TextMap()>(Op::snippet_triggers, [] { return TextMap{{";to", "Dear {field:Name},"}}; });
  desk->script<std::optional<TextMap>(const Texts&)>(
      Op::ask_fields, [](const Texts&) { return std::optional<TextMap>(); });
  auto f = field("hi ;to ");
  c->typing.with([](TypingState& t) { t.word = ";to"; });
  EXPECT_TRUE(expand(*c));
  drain();
  EXPECT_EQ(f->text, "hi ;to ");
  EXPECT_EQ(desk->count("retype"), 0);
}

TEST_F(LiveTest, NoMenuOfFixesWithoutOneAndEscClosesIt) {
  checker({}, {{"wrold", {"world", "would"}}});
  desk->lack(Op::show_fixes);
  field("hello wrold ");
  check();
  EXPECT_FALSE(c->typing.get().fixing);
  desk->restore(Op::show_fixes);
  field("hello wrold ");
  check();
  ASSERT_TRUE(c->typing.get().fixing);
  drop_fixes(*c);
  EXPECT_FALSE(c->typing.get().fixing);
  EXPECT_EQ(desk->count("hide_fixes"), 1);
}

TEST_F(LiveTest, FixChosenFromTheMenuAfterTypingOn) {
  checker({}, {{"wrold", {"world", "would"}}});
  auto f = field("hello wrold ");
  check();
  ASSERT_EQ(desk->count("show_fixes"), 1);
  EXPECT_EQ(c->typing.get().fixing, std::make_pair(std::string("wrold"), 6L));
  f->text = "Hi hello wrold and more";  // typed on, and an edit before the word
  auto pick = desk->callback<void(const std::string&)>(Op::show_fixes);
  pick("world");
  EXPECT_EQ(f->text, "Hi hello world and more");
  EXPECT_FALSE(c->typing.get().fixing);

  pick("wrold");  // "Keep"
  EXPECT_EQ(dictionary(), base::Json::array({"wrold"}));
}

// What the user says to the program in its own windows (its names, the Private Cloud Compute
// switch, the names they gave its commands and tool servers) is left as typed; another
// application's field still gets the fix.
TEST_F(LiveTest, TheProgramsOwnWordsSurviveInItsOwnWindows) {
  save_config({{"commands", base::Json::array({{{"name", "Tldr"}, {"prompt", "Sum it up"}, {"key", nullptr}}})},
               {"mcp_servers", base::Json::array({{{"name", "Zapier tools"}, {"url", "https://zap.example"}}})}});
  checker({{"pcc", "pc"}, {"orvessa", "obsessa"}, {"vimbry", "vim"}, {"tldr", "told"}, {"zapier", "zapper"}},
          {{"Orva", {"Ova", "Orca"}}});
  struct Case {
    std::string typed, in_own_window, elsewhere;
  } cases[] = {
      {"use pcc ", "Use pcc ", "Use pc "},
      {"ask orvessa ", "Ask orvessa ", "Ask obsessa "},
      {"run vimbry ", "Run vimbry ", "Run vim "},
      {"run tldr ", "Run tldr ", "Run told "},
      {"ask zapier ", "Ask zapier ", "Ask zapper "},
  };
  for (const Case& k : cases) {
    for (const bool own : {true, false}) {
      FakeField typed;
      typed.text = k.typed;
      typed.own = own;
      auto f = desk->focus(typed);
      check();
      EXPECT_EQ(f->text, own ? k.in_own_window : k.elsewhere) << k.typed << (own ? " in its own window" : "");
      c->typing.with([](TypingState& t) { t = TypingState{}; });
    }
  }

  // Nor is a menu of fixes offered for one.
  FakeField hello;
  hello.text = "hi Orva ";
  hello.own = true;
  desk->focus(hello);
  check();
  EXPECT_EQ(desk->count("show_fixes"), 0);
  hello.own = false;
  desk->focus(hello);
  check();
  EXPECT_EQ(desk->count("show_fixes"), 1);
}

TEST_F(LiveTest, FlipTurnsTheWholeFieldToTheOtherLayout) {
  auto f = field("akuo");
  run([&] { flip_active_text(*c); });
  EXPECT_EQ(f->text, "שלום");
  EXPECT_EQ(desk->layout(), "he");
}

TEST_F(LiveTest, KeepTypingHandsOverLongTextsOnly) {
  field("short");
  run([&] { keep_typing(*c); });
  EXPECT_EQ(desk->count("remember_typing"), 0);
  field(std::string(45, 'a'));
  run([&] { keep_typing(*c); });
  EXPECT_EQ(desk->count("remember_typing"), 1);
}

}  // namespace
}  // namespace core::test
