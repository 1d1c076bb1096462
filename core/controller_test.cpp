#include "core/controller.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "base/clock.h"
#include "base/files.h"
#include "core/backend.h"
#include "core/settings.h"
#include "platform/desktop/key_codes.h"
#include "testing/eventually.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

using testing::FakeBackend;

// A controller on a fresh fake back end in a temporary home, whose worker runs.
class ControllerTest : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    drop_caches();
    fake = std::make_shared<FakeBackend>();
    set_backend(fake);
  }
  void TearDown() override {
    for (const auto& c : running) c->stop();
    set_backend(nullptr);
    base::set_clock(nullptr);
    drop_caches();
  }
  std::shared_ptr<TextControl> started(Features features = {}, Services services = {}) {
    auto c = TextControl::create(std::move(services), std::move(features));
    c->start();
    running.push_back(c);
    return c;
  }
  void write_settings(const base::Json& s) {
    base::files::write_atomic(home / ".kelbrin.json", s.dump());
    drop_caches();
  }

  std::shared_ptr<FakeBackend> fake;
  std::vector<std::shared_ptr<TextControl>> running;
};

using ::testing::eventually;

TEST_F(ControllerTest, JobsRunOneAtATimeInTheOrderTheyWereQueued) {
  std::mutex mu;
  std::vector<std::string> log;
  std::promise<void> release_first;
  auto first_may_end = release_first.get_future().share();
  std::promise<void> all_done;
  int flips = 0;
  Features f;
  f.flip_active_text = [&](TextControl& c) {
    int n;
    {
      std::lock_guard lock(mu);
      n = ++flips;
      log.push_back("start " + std::to_string(n));
    }
    if (n == 1) c.wait_for([first_may_end] { first_may_end.wait(); });
    {
      std::lock_guard lock(mu);
      log.push_back("end " + std::to_string(n));
    }
    if (n == 3) all_done.set_value();
  };
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto c = started(f);
  c->queue_flip();
  c->queue_flip();
  c->queue_flip();
  ASSERT_TRUE(eventually([&] {
    std::lock_guard lock(mu);
    return !log.empty();
  }));
  // The worker waits inside the first job's call, on a clock that stands still: the other
  // jobs are still queued, and nothing else may have taken one.
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));
  EXPECT_EQ(c->task_queue->size(), 2u);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(log, std::vector<std::string>{"start 1"}) << "the second job started early";
  }
  release_first.set_value();
  ASSERT_TRUE(::testing::eventually_ready(all_done.get_future()));
  std::lock_guard lock(mu);
  EXPECT_EQ(log, (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3",
                                           "end 3"}));
}

TEST_F(ControllerTest, TheQueueIsIdleOnlyOnceTheJobTheWorkerTookHasEnded) {
  std::promise<void> release;
  auto may_end = release.get_future().share();
  std::atomic<bool> running{false};
  Features f;
  f.flip_active_text = [&](TextControl&) {
    running = true;
    may_end.wait();
  };
  auto c = started(f);
  EXPECT_TRUE(c->task_queue->idle());
  c->queue_flip();
  EXPECT_FALSE(c->task_queue->idle()) << "a job waits";
  ASSERT_TRUE(eventually([&] { return running.load(); }));
  EXPECT_EQ(c->task_queue->size(), 0u);
  EXPECT_FALSE(c->task_queue->idle()) << "the worker still runs the job it took";
  release.set_value();
  EXPECT_TRUE(eventually([&] { return c->task_queue->idle(); }));
}

TEST_F(ControllerTest, AJobThatFailsIsReportedAndTheWorkerGoesOn) {
  std::promise<void> later_ran;
  int flips = 0;
  Features f;
  f.flip_active_text = [&](TextControl&) {
    if (++flips == 1) throw std::runtime_error("the field is gone");
    later_ran.set_value();
  };
  auto c = started(f);
  ::testing::internal::CaptureStdout();
  c->queue_flip();
  c->queue_flip();
  const bool ran = ::testing::eventually_ready(later_ran.get_future());
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_TRUE(ran);
  EXPECT_NE(out.find("Error processing task: the field is gone\n"), std::string::npos) << out;
}

TEST_F(ControllerTest, EscAbandonsTheBlockingCallAtOnceAndTheCallKeepsItsData) {
  // The wait looks at Esc on a timer too: with the clock standing still, only Esc itself can
  // end it.
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  auto c = TextControl::create();
  auto call_started = std::make_shared<std::promise<void>>();
  auto started_future = call_started->get_future();
  std::promise<void> release;
  auto may_end = release.get_future().share();
  auto data = std::make_shared<std::string>("kept by the call");
  std::weak_ptr<std::string> watch = data;
  std::promise<std::optional<std::string>> got;
  std::thread job([&, data]() mutable {
    got.set_value(c->wait_for([data, may_end, call_started] {
      call_started->set_value();
      may_end.wait();
      return *data;
    }));
  });
  data.reset();
  ASSERT_TRUE(::testing::eventually_ready(started_future));
  ASSERT_TRUE(eventually([&] { return clock->waiters() == 1; }));  // the job waits for the call
  c->cancel->set();
  auto result = got.get_future();
  ASSERT_TRUE(::testing::eventually_ready(result));
  EXPECT_EQ(result.get(), std::nullopt);
  job.join();
  EXPECT_FALSE(watch.expired()) << "the abandoned call lost what it captured";
  release.set_value();
  EXPECT_TRUE(eventually([&] { return watch.expired(); }));
}

TEST_F(ControllerTest, EscBeforeTheCallHasNoEffectAndErrorsReachTheJob) {
  auto c = TextControl::create();
  c->cancel->set();
  EXPECT_EQ(c->wait_for([] { return 42; }), 42);
  EXPECT_EQ(c->wait_for([] {}), true);
  EXPECT_THROW(c->wait_for([]() -> int { throw std::runtime_error("offline"); }),
               std::runtime_error);
}

TEST_F(ControllerTest, QueueingOperationsDoNothingWhilePaused) {
  std::atomic<int> jobs{0};
  Features f;
  f.check_active_text = [&](TextControl&, const std::optional<std::string>&) { ++jobs; };
  f.enforce_layout = [&](TextControl&, const std::string&) { ++jobs; };
  f.revise_active_text = [&](TextControl&, const Prompt&, const std::optional<std::string>&) {
    ++jobs;
  };
  f.read_selection = [&](TextControl&, const std::optional<std::string>&,
                         const std::optional<std::string>&) { ++jobs; };
  f.flip_active_text = [&](TextControl&) { ++jobs; };
  auto c = TextControl::create({}, f);  // no worker: the queue shows what was put
  c->paused = true;
  c->queue_check("a");
  c->queue_layout("a");
  c->queue_revise(std::string("Fix it"));
  c->queue_read();
  c->queue_flip();
  EXPECT_EQ(c->task_queue->size(), 0u);
  c->paused = false;
  c->queue_check("a");
  c->queue_layout("a");
  c->queue_revise(std::string("Fix it"));
  c->queue_read();
  c->queue_flip();
  EXPECT_EQ(c->task_queue->size(), 5u);
}

TEST_F(ControllerTest, ChecksAndLayoutsFollowTheirSettings) {
  auto c = TextControl::create();
  write_settings({{"auto_convert", false}, {"auto_spell", true}});
  c->queue_check();
  c->queue_layout("x");
  EXPECT_EQ(c->task_queue->size(), 1u);
  write_settings({{"auto_convert", false}, {"auto_spell", false}});
  c->queue_check();
  EXPECT_EQ(c->task_queue->size(), 1u);
}

TEST_F(ControllerTest, RunCommandAppliesTheCommandsInstructionOrDoesNothingPastTheLast) {
  write_settings({{"commands", base::Json::array({{{"name", "Pirate"}, {"prompt", "Talk like a pirate."}}})}});
  std::optional<std::string> start;
  std::string prompt;
  Features f;
  f.command_prompt = [](const std::string& instruction, const std::string& text) {
    return instruction + "|" + text;
  };
  f.revise_active_text = [&](TextControl&, const Prompt& p, const std::optional<std::string>& s) {
    start = s;
    prompt = std::get<1>(p)("ahoy");
  };
  auto c = TextControl::create({}, f);
  c->run_command(1);
  c->run_command(-1);
  EXPECT_EQ(c->task_queue->size(), 0u);
  c->run_command(0);
  ASSERT_EQ(c->task_queue->size(), 1u);
  (*c->task_queue->take(0))();
  EXPECT_EQ(start, "command:0");
  EXPECT_EQ(prompt, "Talk like a pirate.|ahoy");
}

TEST_F(ControllerTest, OpenBySelectionReadsTheSelectionEvenWhilePausedElseOpensTheChat) {
  std::optional<std::string> given;
  int chats = 0;
  Features f;
  f.read_selection = [&](TextControl&, const std::optional<std::string>& g,
                         const std::optional<std::string>&) { given = g; };
  Services s;
  s.open_chat = [&](TextControl&) { ++chats; };
  auto c = TextControl::create(s, f);
  c->paused = true;
  fake->focus({.name = "doc", .text = "whole text", .selection = "chosen words"});
  c->open_by_selection();
  ASSERT_EQ(c->task_queue->size(), 1u);
  (*c->task_queue->take(0))();
  EXPECT_EQ(given, "chosen words");
  EXPECT_EQ(fake->calls_of("selected_text").at(0), base::Json::array({false, false}));

  fake->focus({.name = "doc", .text = "whole text"});  // nothing selected: nothing copied
  c->open_by_selection();
  EXPECT_EQ(c->task_queue->size(), 0u);
  EXPECT_EQ(chats, 1);
}

TEST_F(ControllerTest, CancelCheatStopsTheTimerAndHidesThePanel) {
  auto c = TextControl::create();
  std::atomic<bool> shown{false};
  auto timer = Timer::start(1000, [&] { shown = true; });
  c->cheat.set(timer);
  c->cancel_cheat();
  EXPECT_TRUE(timer->cancelled());
  EXPECT_EQ(c->cheat.get(), nullptr);
  EXPECT_EQ(fake->count("hide_shortcuts"), 1);
  fake->lack(Op::hide_shortcuts);
  c->cancel_cheat();
  EXPECT_EQ(fake->count("hide_shortcuts"), 1);
  EXPECT_FALSE(shown);
}

TEST_F(ControllerTest, StartStartsItsThreadsInOrderAndInstallsTheListeners) {
  std::vector<std::string> combos_run;
  Features f;
  f.run_combo = [&](TextControl&, const std::string& name) { combos_run.push_back(name); };
  f.combos = [](TextControl&) { return Combos{{"read_key", "combo:1048576:15:⌘R"}}; };
  std::promise<void> loops;
  auto c = started(f);
  EXPECT_EQ(c->threads_started(),
            (std::vector<std::string>{"kelbrin_worker", "kelbrin_memory", "kelbrin_tasks",
                                      "kelbrin_nudges", "kelbrin_notifications"}));
  EXPECT_TRUE(fake->keys_listened());
  EXPECT_TRUE(fake->mouse_listened());
  EXPECT_EQ(fake->calls_of("listen_keys").at(0), base::Json::array({true}));
  fake->callback<void(const std::string&)>(Op::set_combo_handler, 0)("read_key");
  EXPECT_EQ(combos_run, std::vector<std::string>{"read_key"});
  EXPECT_EQ(fake->callback<Combos()>(Op::set_combo_handler, 1)().at(0).first, "read_key");
}

TEST_F(ControllerTest, WithoutOptionalOperationsStartSkipsWhatNeedsThem) {
  fake->lack(Op::notify);
  fake->lack(Op::intercept);
  fake->lack(Op::set_combo_handler);
  std::atomic<int> presses{0};
  Features f;
  f.on_press = [&](TextControl&, const Key&, bool) { ++presses; };
  auto c = started(f);
  auto threads = c->threads_started();
  EXPECT_EQ(std::count(threads.begin(), threads.end(), "kelbrin_nudges"), 0);
  EXPECT_EQ(fake->count("set_combo_handler"), 0);
  EXPECT_EQ(fake->calls_of("listen_keys").at(0), base::Json::array({false}));
  // Keys still reach the handler.
  EXPECT_TRUE(fake->press(Key{"", "a", platform::KEY_A}).has_value());
  EXPECT_EQ(presses, 1);
  EXPECT_EQ(fake->count("intercept"), 0);
}

TEST_F(ControllerTest, StopEndsTheWorkerAndTheLoopsAndWaitsForThem) {
  std::atomic<bool> loop_ended{false};
  Services services;
  services.remember_loop = [&](TextControl& c) {
    while (!c.stopping()) std::this_thread::yield();
    loop_ended = true;
  };
  std::atomic<int> flips{0};
  Features f;
  f.flip_active_text = [&](TextControl&) { ++flips; };
  auto c = started(f, services);
  c->queue_flip();
  ASSERT_TRUE(eventually([&] { return flips == 1; }));
  c->stop();
  EXPECT_TRUE(loop_ended);
  EXPECT_EQ(c->threads->running(), 0u);  // the worker too
}

TEST_F(ControllerTest, AQueuedJobDoesNotKeepItsControllerAlive) {
  auto c = TextControl::create();
  std::weak_ptr<TextControl> weak = c;
  auto queue = c->task_queue;
  c->queue_flip();
  c.reset();
  EXPECT_TRUE(weak.expired());
  auto left = queue->take(0);
  ASSERT_TRUE(left);
  (*left)();  // a job whose controller is gone does nothing
}

TEST_F(ControllerTest, ATaskRunsCopyHasItsOwnWorkerStateAndKeepsTheChat) {
  auto c = TextControl::create();
  c->chat.with([](ChatState& s) { s.chat_title = "Groceries"; });
  auto nudge = c->shallow_copy(false);
  auto task = c->shallow_copy(true);
  EXPECT_EQ(nudge->task_queue, c->task_queue);
  EXPECT_EQ(nudge->steering, c->steering);
  EXPECT_NE(task->task_queue, c->task_queue);
  EXPECT_NE(task->cancel, c->cancel);
  EXPECT_NE(task->steering, c->steering);
  EXPECT_EQ(task->chat.get().chat_title, "Groceries");
  // The class-wide steering is shared by every controller made.
  EXPECT_EQ(TextControl::create()->steering, c->steering);
}

}  // namespace
}  // namespace core
