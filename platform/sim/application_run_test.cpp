// The application's run: the loop's guard of failed calls, the delegate told of its end, and
// the process's end from inside a call.
#include "platform/sim/application_run.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/log.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/application.h"
#include "platform/system/process_end.h"

namespace platform {
namespace {

// A failure that escaped its feature costs the application's run one call, in a modal window
// too; a test pumping the loop by hand still sees it.
TEST(ApplicationRun, ACallThatRaisesIsLoggedAndTheRunGoesOn) {
  reset_main_run_loop();
  application::sim::set_attach_terminal(false);
  std::vector<std::string> logged;  // written on this thread, which runs the loop
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  RunLoop& loop = main_run_loop();
  bool modal_went_on = false, went_on = false;
  loop.perform([] { throw std::runtime_error("the settings cannot be written"); });
  loop.perform([&] {
    loop.perform([] { throw std::logic_error("in a modal window"); }, ModalPanelRunLoopMode);
    loop.perform([&] { modal_went_on = true; }, ModalPanelRunLoopMode);
    loop.run_in_mode_until(ModalPanelRunLoopMode, [&] { return modal_went_on; });
    went_on = true;
    application::terminate();
  });
  application::run();
  base::log::set_sink({});
  EXPECT_TRUE(went_on);
  EXPECT_EQ(logged, (std::vector<std::string>{"Error on the main thread: the settings cannot be written",
                                              "Error on the main thread: in a modal window"}));
  loop.perform([] { throw std::runtime_error("a test's own pump"); });
  EXPECT_THROW(loop.run_pending(), std::runtime_error);
  application::sim::set_attach_terminal(true);
  reset_main_run_loop();
}

// However the run is ended (from a call, from another thread, under a modal window), the
// delegate hears of it once, on the main thread, before the run returns; what it raises is
// logged and the run still ends.
TEST(ApplicationRun, TheDelegateIsToldOnceTheRunHasEnded) {
  enum class Way { from_a_call, from_another_thread, under_a_modal_window };
  for (Way way : {Way::from_a_call, Way::from_another_thread, Way::under_a_modal_window}) {
    SCOPED_TRACE(int(way));
    reset_main_run_loop();
    application::sim::set_attach_terminal(false);
    std::vector<std::string> logged;
    base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
    RunLoop& loop = main_run_loop();
    int told = 0;
    bool on_main = false, ended_first = false;
    const auto main_thread = std::this_thread::get_id();  // the one that runs the application
    application::Delegate delegate;
    delegate.will_terminate = [&] {
      ++told;
      on_main = std::this_thread::get_id() == main_thread;
      ended_first = !loop.running();
      throw std::runtime_error("the lid setting cannot be put back");
    };
    application::set_delegate(delegate);
    std::thread other;
    switch (way) {
      case Way::from_a_call:
        loop.perform([] { application::terminate(); });
        break;
      case Way::from_another_thread:
        loop.perform([&] { other = std::thread([] { application::terminate(); }); });
        break;
      case Way::under_a_modal_window:
        loop.perform([&] {
          loop.perform([] { application::terminate(); }, ModalPanelRunLoopMode);
          loop.run_in_mode_until(ModalPanelRunLoopMode, [] { return false; });
        });
        break;
    }
    application::run();
    if (other.joinable()) other.join();
    base::log::set_sink({});
    EXPECT_EQ(told, 1);
    EXPECT_TRUE(on_main);
    EXPECT_TRUE(ended_first);
    EXPECT_EQ(logged, std::vector<std::string>{"Ending the application: the lid setting cannot be put back"});
    application::sim::reset_application();
  }
  application::sim::set_attach_terminal(true);
  reset_main_run_loop();
}

// What ends the process from inside a call (here the simulated process's end) is no error of a
// feature: it leaves the run as it would without the loop's guard.
TEST(ApplicationRun, TheProcessEndingInACallEndsTheRun) {
  reset_main_run_loop();
  application::sim::set_attach_terminal(false);
  sim::catch_process_end(true);
  main_run_loop().perform([] { end_process_now(3); });
  main_run_loop().perform([] { application::terminate(); });
  try {
    application::run();
    ADD_FAILURE() << "the run went on after the process ended";
  } catch (const sim::ProcessEnded& ended) {
    EXPECT_EQ(ended.status, 3);
  }
  sim::catch_process_end(false);
  application::sim::set_attach_terminal(true);
  reset_main_run_loop();
}

}  // namespace
}  // namespace platform
