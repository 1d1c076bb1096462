#include "agent/task_handlers.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "memory/tasks.h"

namespace agent {
namespace {

namespace tasks = memory::tasks;
using base::Json;
using ::testing::HasSubstr;
using ::testing::Not;

// Sunday 2025-06-15 15:06:40 in UTC, the fixture's clock.
class TaskTools : public ChatTools {
 protected:
  std::vector<tasks::ScheduledTask> kept() const { return tasks::load(); }

  long long add(const std::string& words, const std::string& at, const std::string& repeat, bool goal = false) {
    tasks::NewTask task;
    task.task = words;
    task.at = at;
    task.repeat = repeat;
    task.goal = goal;
    return tasks::add(task);
  }
};

TEST_F(TaskTools, AnUnreadableTimeIsTheStoresErrorAndNothingIsAsked) {
  answering({true});
  EXPECT_EQ(call("scheduleTask", {{"task", "Sum up my mail"}, {"at", "25:99"}}),
            "No time 25:99: give it as YYYY-MM-DD HH:MM, or HH:MM");
  EXPECT_TRUE(asked.empty());
  EXPECT_TRUE(kept().empty());
}

TEST_F(TaskTools, ATimedTaskIsAskedWithItsFirstRunAndKept) {
  answering({true});
  EXPECT_EQ(call("scheduleTask", {{"task", "Sum up my mail"}, {"at", "08:00"}, {"repeat", "daily"}}),
            "Scheduled, number 1.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Schedule this task?");
  EXPECT_EQ(asked[0].details, "Sum up my mail\n\nMon 2025-06-16 08:00 · daily");
  EXPECT_EQ(asked[0].button, "Schedule");
  EXPECT_FALSE(asked[0].always);
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(kept()[0].repeat, "daily");
  EXPECT_EQ(kept()[0].lang, "English");
  EXPECT_EQ(fake->count("tasks_changed"), 1);
}

TEST_F(TaskTools, AnEventTaskIsKeptAsTheQuestionShowedIt) {
  struct Case {
    std::string repeat;
    std::string when;
    std::string kept;
  };
  for (const Case& c : std::vector<Case>{{"once", "When: message:Dana, the first time only", "once"},
                                         {"", "When: message:Dana", "event"}}) {
    SCOPED_TRACE(c.repeat);
    std::filesystem::remove(tasks::TASKS_PATH());
    asked.clear();
    answering({true});
    EXPECT_EQ(call("scheduleTask", {{"task", "Tell me what she wants"}, {"when_event", "message:Dana"}, {"repeat", c.repeat}}),
              "Scheduled, number 1.");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].details, "Tell me what she wants\n\n" + c.when);
    ASSERT_EQ(kept().size(), 1u);
    EXPECT_EQ(kept()[0].repeat, c.kept);
    EXPECT_EQ(kept()[0].on, (tasks::Trigger{"message", "Dana"}));
  }
}

TEST_F(TaskTools, AppsAndAWatchAreShownAndKept) {
  answering({true});
  turn->hebrew = true;
  EXPECT_EQ(call("scheduleTask", {{"task", "check the flat listings"},
                                  {"at", "09:00"},
                                  {"repeat", "daily"},
                                  {"uses_apps", " Yes "},
                                  {"notify_when", "a flat under 7000"}}),
            "Scheduled, number 1.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "לתזמן את המשימה?");
  EXPECT_EQ(asked[0].details,
            "check the flat listings\n\nMon 2025-06-16 09:00 · daily\n\n"
            "היא תוכל להשתמש באפליקציות לבד (ללחוץ, להקליד): לעולם לא לשלוח, לשלם או למחוק.\n\n"
            "מודיע רק כש: a flat under 7000");
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_TRUE(kept()[0].apps);
  EXPECT_EQ(kept()[0].watch, "a flat under 7000");
  EXPECT_EQ(kept()[0].lang, "Hebrew");
}

TEST_F(TaskTools, ADeclinedOrUnaskableScheduleKeepsNothing) {
  answering({false, std::string("always")});
  const Json arguments{{"task", "Sum up my mail"}, {"at", "08:00"}};
  EXPECT_EQ(call("scheduleTask", arguments), "The user didn't allow it.");
  EXPECT_EQ(call("scheduleTask", arguments), "The user didn't allow it.") << "no always here: only a yes";
  turn->confirm = nullptr;
  EXPECT_EQ(call("scheduleTask", arguments), "The user didn't allow it.");
  EXPECT_TRUE(kept().empty());
  EXPECT_EQ(fake->count("tasks_changed"), 0);
}

TEST_F(TaskTools, AChangeWithAnUnreadableTimeAsksWithTheKeptOnes) {
  ASSERT_EQ(add("water the plants", "18:00", "daily"), 1);
  const double next = kept()[0].next;
  answering({true});
  EXPECT_EQ(call("changeTask", {{"number", 1}, {"task", "water the garden"}, {"at", "tomorrow"}}),
            "Changed task 1: water the garden — 2025-06-15 18:00, daily");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Change this task?");
  EXPECT_EQ(asked[0].details, "water the plants\n→ water the garden\n\n2025-06-15 18:00 · daily");
  EXPECT_EQ(kept()[0].task, "water the garden");
  EXPECT_EQ(kept()[0].next, next);
  EXPECT_EQ(kept()[0].repeat, "daily");

  answering({false});
  EXPECT_EQ(call("changeTask", {{"number", 1}, {"at", "19:00"}}), "The user didn't allow it.");
  EXPECT_EQ(asked.back().details, "19:00 · daily") << "unchanged words are not shown";
  EXPECT_EQ(kept()[0].next, next);
  EXPECT_EQ(call("changeTask", {{"number", 7}}), "No task with that number: listTasks.");
}

TEST_F(TaskTools, AnEveryEventTasksWordsChange) {
  tasks::NewTask task;
  task.task = "Tell me what she wants";
  task.repeat = "";
  task.on = tasks::event("message:Dana");
  ASSERT_EQ(tasks::add(task), 1);
  answering({true});
  EXPECT_EQ(call("changeTask", {{"number", 1}, {"task", "Tell me what Dana wants"}}),
            "Changed task 1: Tell me what Dana wants — 2100-01-01 00:00, event");
  EXPECT_EQ(kept()[0].task, "Tell me what Dana wants");
  EXPECT_EQ(kept()[0].repeat, "event");
  EXPECT_EQ(kept()[0].next, tasks::NEVER);
}

TEST_F(TaskTools, PausingReadsOnlyANo) {
  ASSERT_EQ(add("water the plants", "18:00", "daily"), 1);
  struct Case {
    Json arguments;
    std::string result;
    bool paused;
  };
  const std::vector<Case> cases{
      {{{"number", 1}}, "Paused: it does not run till resumed.", true},
      {{{"number", 1}, {"paused", " No"}}, "Resumed.", false},
      {{{"number", 1}, {"paused", "yes"}}, "Paused: it does not run till resumed.", true},
      {{{"number", 1}, {"paused", "n"}}, "Resumed.", false},
      {{{"number", 1}, {"paused", "true"}}, "Paused: it does not run till resumed.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments.dump());
    EXPECT_EQ(call("pauseTask", c.arguments), c.result);
    EXPECT_EQ(kept()[0].paused.value_or(false), c.paused);
  }
  EXPECT_EQ(call("pauseTask", {{"number", 9}}), "No task with that number: listTasks.");
  EXPECT_TRUE(asked.empty());
}

TEST_F(TaskTools, AGoalIsAskedStartedNotedAndEndedButATaskIsNoGoal) {
  answering({true});
  EXPECT_EQ(call("startGoal", {{"goal", "find me a flat in Tel Aviv"}}),
            "Goal started, number 1. It runs first Mon 2025-06-16 09:00.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].details, "find me a flat in Tel Aviv\n\nMon 2025-06-16 09:00 · daily");
  ASSERT_EQ(add("water the plants", "18:00", "daily"), 2);

  EXPECT_EQ(call("updateGoal", {{"number", 1}, {"notes", "two flats seen"}}), "Notes saved.");
  EXPECT_EQ(kept()[0].notes, "two flats seen");
  EXPECT_EQ(call("updateGoal", {{"number", 2}, {"notes", "x"}}), "No goal with that number: listTasks.");
  EXPECT_EQ(call("updateGoal", {{"number", 2}, {"done", "TRUE"}}), "No goal with that number: listTasks.");
  EXPECT_EQ(kept().size(), 2u) << "a timed task is not ended as a goal";
  EXPECT_EQ(call("updateGoal", {{"number", 1}, {"done", "TRUE"}}), "Goal done and stopped: find me a flat in Tel Aviv");
  ASSERT_EQ(kept().size(), 1u);
  EXPECT_EQ(kept()[0].id, 2);

  answering({true});
  EXPECT_EQ(call("startGoal", {{"goal", "  "}}), "The user didn't allow it.");
  EXPECT_EQ(call("cancelTask", {{"number", 2}}), "Cancelled: water the plants");
  EXPECT_EQ(call("cancelTask", {{"number", 2}}), "No task with that number: listTasks.");
  EXPECT_EQ(call("listTasks"), tasks::listed());
}

}  // namespace
}  // namespace agent
