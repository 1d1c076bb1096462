#include "agent/task_about.h"

#include <gtest/gtest.h>

#include "core/backend.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"

namespace agent {
namespace {

using memory::tasks::ScheduledTask;

constexpr double THU_0905 = 1'767'863'100.0;  // Thursday 2026-01-08 09:05 UTC

ScheduledTask goal() {
  ScheduledTask task;
  task.id = 7;
  task.task = "Find me a hotel in Lisbon under 150 a night\nfor the conference";
  task.repeat = "daily";
  task.next = THU_0905;
  task.goal = true;
  task.notes = "Two hotels seen";
  task.ask = "Which dates?";
  task.paused = true;
  return task;
}

TEST(TaskAbout, TheCloudPreambleListsTheLastThreeRunsCollapsedAndCut) {
  testing::ScopedTimeZone zone("UTC");
  const std::vector<TaskRun> runs = {{"1", THU_0905 - 86400, "Found\n  the  Tivoli,\t140 a night"},
                                     {"2", THU_0905 - 2 * 86400, std::string(500, 'x')},
                                     {"3", THU_0905 - 3 * 86400, "Nothing yet"},
                                     {"4", THU_0905 - 4 * 86400, "too old to tell"}};
  const std::string said = TASK_ABOUT(goal(), false, runs, "make it 120");
  EXPECT_TRUE(said.starts_with("(I'm looking at my scheduled task number 7 in Orvessa")) << said;
  const std::string tail =
      " The task: \"Find me a hotel in Lisbon under 150 a night\nfor the conference\"\n"
      "Repeats: daily, PAUSED, next Thu 2026-01-08 09:05.\nIts notes: Two hotels seen\n"
      "Its question to the user: Which dates?\nIts last runs, newest first:\n"
      "- Wed 07/01 09:05: Found the Tivoli, 140 a night\n"
      "- Tue 06/01 09:05: " + std::string(400, 'x') + "\n"
      "- Mon 05/01 09:05: Nothing yet)\n\nmake it 120";
  EXPECT_TRUE(said.ends_with(tail)) << said;
}

TEST(TaskAbout, TheOnDeviceModelGetsTheFirstLineAndNoRuns) {
  testing::ScopedTimeZone zone("UTC");
  ScheduledTask task = goal();
  task.task = std::string(200, 'a') + "\nsecond line";
  task.notes.reset();
  task.ask.reset();
  task.paused.reset();
  const std::string said = TASK_ABOUT(task, true, {{"1", THU_0905, "ran"}}, "status?");
  EXPECT_NE(said.find("The task: \"" + std::string(150, 'a') + "\"\nRepeats: daily, next Thu 2026-01-08 09:05.\n"
                      "Its last runs, newest first:\n(none yet))\n\nstatus?"),
            std::string::npos)
      << said;
}

TEST(TaskAbout, AnAnswerToTheGoalsQuestionGoesIntoItsNotes) {
  testing::TempHome home;
  auto fake = std::make_shared<testing::FakeBackend>();
  core::set_backend(fake);
  memory::tasks::NewTask added;
  added.task = "Find me a hotel in Lisbon";
  added.at = "09:00";
  added.repeat = "daily";
  added.goal = true;
  const long long id = memory::tasks::add(added);
  ASSERT_TRUE(memory::tasks::set_notes(id, "Two hotels seen", std::string("Which dates?")));
  const ScheduledTask task = memory::tasks::load().front();

  EXPECT_EQ(answer_goal_question(task, "June 3 to 6", true), "הבנתי: המטרה ממשיכה עם זה בריצה הבאה שלה.");

  const ScheduledTask after = memory::tasks::load().front();
  EXPECT_EQ(after.notes, "Two hotels seen\nThe user answered \"Which dates?\": June 3 to 6");
  EXPECT_FALSE(after.ask && !after.ask->empty());
  EXPECT_EQ(fake->calls_of("tasks_changed").size(), 1u);
  EXPECT_EQ(answer_goal_question(after, "again", false), std::nullopt) << "no question waits any more";
  core::set_backend(nullptr);
}

}  // namespace
}  // namespace agent
