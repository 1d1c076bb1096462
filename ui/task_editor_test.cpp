#include "platform/desktop/key_codes.h"
#include "ui/task_editor.h"

#include <gtest/gtest.h>

#include "base/clock.h"
#include "base/files.h"
#include "core/settings.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"
#include "ui/test_dates.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using namespace platform;
namespace tasks = memory::tasks;

using testing_dates::local;

class TaskEditor : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    core::save_config({{"language", "en"}});
    clock = std::make_shared<base::TestClock>(local(2026, 3, 10, 9, 0));  // a Tuesday
    base::set_clock(clock);
  }
  void TearDown() override { base::set_clock(nullptr); }

  // A task kept in the store, as the editor is given it.
  tasks::ScheduledTask stored(const std::string& words, double next, const std::string& repeat,
                              bool apps = false) {
    tasks::ScheduledTask t;
    t.id = long(tasks::load().size()) + 1;
    t.task = words;
    t.first = next;
    t.next = next;
    t.repeat = repeat;
    t.apps = apps;
    base::Json all = base::Json::array();
    for (const auto& old : tasks::load()) all.push_back(old.to_json());
    all.push_back(t.to_json());
    base::files::write_atomic(tasks::TASKS_PATH(), all.dump());
    return t;
  }

  // Runs the editor on the task; `inside` acts while it is up (and must close it).
  void edit(const tasks::ScheduledTask& task, std::function<void(_TaskEditor&)> inside) {
    auto editor = std::make_shared<_TaskEditor>();
    sim::when_modal([editor, inside] { inside(*editor); });
    sim::on_main([&] { editor->run(task); });
    EXPECT_FALSE(application::modal_window());
  }

  std::shared_ptr<base::TestClock> clock;
  ::testing::ScopedTimeZone zone{"Europe/London"};
};

TEST_F(TaskEditor, TheRepeatOpensOnItsChoice) {
  struct Case {
    std::string repeat;
    long choice;
    std::vector<long> days;
  } cases[] = {
      {"mon,thu", DAYS_CHOICE, {1, 4}},
      {"sat", DAYS_CHOICE, {6}},
      {"daily", 2, {}},
      {"hourly", 1, {}},
      {"event", 0, {}},
  };
  for (const auto& c : cases) {
    auto task = stored("Check the mail", local(2026, 3, 12, 8, 0), c.repeat);
    edit(task, [&](_TaskEditor& e) {
      EXPECT_EQ(e.repeat->selected_segment(), c.choice) << c.repeat;
      EXPECT_EQ(e.days->hidden, c.choice != DAYS_CHOICE) << c.repeat;
      std::vector<long> chosen;
      for (long i = 0; i < 7; ++i)
        if (e.days->is_selected(i)) chosen.push_back(i);
      EXPECT_EQ(chosen, c.days) << c.repeat;
      EXPECT_EQ(e.words->string(), "Check the mail");
      e.stop();
    });
  }
}

TEST_F(TaskEditor, TheSummaryLineSaysWhatEachRepeatComesTo) {
  auto task = stored("Check the mail", local(2026, 3, 12, 8, 5), "once");
  edit(task, [&](_TaskEditor& e) {
    struct Case {
      long choice;
      std::vector<long> days;
      bool apps;
      std::string said;
    } cases[] = {
        {0, {}, false, "Once, on Thu 12/03 at 08:05"},
        {1, {}, false, "Every hour at :05 \u00B7 next Thu 12/03"},
        {2, {}, false, "Every day at 08:05 \u00B7 next Thu 12/03"},
        {3, {}, true, "Every Thursday at 08:05 \u00B7 next Thu 12/03 \u00B7 uses apps"},
        {DAYS_CHOICE, {1, 5}, false, "Every Mon, Fri at 08:05 \u00B7 next Thu 12/03"},
    };
    for (const auto& c : cases) {
      e.repeat->sim_click_segment(c.choice);
      for (long i = 0; i < 7; ++i) e.days->set_selected(i, false);
      for (long d : c.days) e.days->sim_click_segment(d);
      if (e.apps->on() != c.apps) e.apps->perform_click();
      EXPECT_TRUE(e.refresh());
      EXPECT_EQ(e.said->string_value(), c.said);
      EXPECT_EQ(e.said->text_color, detail::_rgb(150, 156, 190));
    }
    e.stop();
  });
}

TEST_F(TaskEditor, NoDayOrAPastOnceIsRedAndSaveDoesNothing) {
  auto task = stored("Check the mail", local(2026, 3, 12, 8, 0), "mon");
  edit(task, [&](_TaskEditor& e) {
    e.days->sim_click_segment(1);  // Monday off: no day left
    EXPECT_EQ(e.said->string_value(), "Pick at least one day");
    EXPECT_EQ(e.said->text_color, detail::_rgb(240, 120, 120));
    e.save();
    EXPECT_EQ(application::modal_window(), e.panel);
    e.repeat->sim_click_segment(0);
    e.pickers[0]->sim_pick(local(2026, 3, 9, 8, 0));  // yesterday
    EXPECT_EQ(e.said->string_value(), "That time has passed: pick a later one");
    e.save();
    EXPECT_EQ(application::modal_window(), e.panel);
    e.stop();
  });
  EXPECT_EQ(tasks::load().front().repeat, "mon");
}

TEST_F(TaskEditor, BlankWordsAreRefusedOnSaveWithTheStoresText) {
  auto task = stored("Check the mail", local(2026, 3, 12, 8, 0), "daily");
  edit(task, [&](_TaskEditor& e) {
    e.words->select_all();
    e.words->insert_text("   ");
    EXPECT_TRUE(e.refresh());  // nothing said about the words before Save
    e.save();
    EXPECT_EQ(e.said->string_value(), "A task needs words: what to do then");
    EXPECT_EQ(e.said->text_color, detail::_rgb(240, 120, 120));
    EXPECT_EQ(application::modal_window(), e.panel);
    e.words->select_all();
    e.words->insert_text("Read the news");
    e.apps->perform_click();
    e.save();
  });
  const auto saved = tasks::load().front();
  EXPECT_EQ(saved.task, "Read the news");
  EXPECT_TRUE(saved.apps);
  EXPECT_EQ(saved.repeat, "daily");
  EXPECT_EQ(saved.next, local(2026, 3, 12, 8, 0));
}

TEST_F(TaskEditor, APastRepeatingDateShowsAndKeepsTheNextRunAfterNow) {
  auto task = stored("Check the mail", local(2026, 3, 12, 8, 0), "mon,wed");
  edit(task, [&](_TaskEditor& e) {
    e.pickers[0]->sim_pick(local(2026, 3, 2, 8, 0));  // a Monday a week ago
    EXPECT_EQ(e.said->string_value(), "Every Mon, Wed at 08:00 \u00B7 next Wed 11/03");
    e.save();
  });
  EXPECT_EQ(tasks::load().front().next, local(2026, 3, 11, 8, 0));
}

TEST_F(TaskEditor, CancelAndEscapeLeaveTheTask) {
  auto task = stored("Check the mail", local(2026, 3, 12, 8, 0), "daily");
  edit(task, [&](_TaskEditor& e) {
    e.words->select_all();
    e.words->insert_text("Something else");
    AppEvent esc;
    esc.key_code = platform::KEY_ESCAPE;
    esc.characters = esc.characters_ignoring_modifiers = "\x1b";
    esc.window = e.panel;
    EXPECT_TRUE(e.panel->perform_key_equivalent(esc));
  });
  EXPECT_EQ(tasks::load().front().task, "Check the mail");
}

}  // namespace
}  // namespace ui
