#include "agent/task_pages.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "agent/saved_chats.h"
#include "agent/turn_answer.h"
#include "base/json.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"

namespace agent {
namespace {

using memory::tasks::ScheduledTask;

// 2026-03-02 is a Monday.
constexpr double MONDAY_9 = 1772442000;  // 2026-03-02 09:00 UTC

class TaskPages : public testing::TempHomeTest {
 protected:
  testing::ScopedTimeZone utc{"UTC"};

  static void save_chats(const std::vector<SavedChat>& chats) {
    base::Json list = base::Json::array();
    for (const SavedChat& chat : chats) list.push_back(chat.json());
    std::lock_guard lock(_CHATS_LOCK());
    _write_chats(list);
  }

  static SavedChat chat(std::string id, double at, std::optional<long> task, std::string title,
                        ChatTurns turns) {
    SavedChat saved;
    saved.id = std::move(id);
    saved.at = at;
    saved.task = task;
    saved.title = std::move(title);
    saved.turns = std::move(turns);
    return saved;
  }

  static ScheduledTask task(long long id, std::string words) {
    ScheduledTask t;
    t.id = id;
    t.task = std::move(words);
    t.first = MONDAY_9;
    t.next = MONDAY_9 + 86400;
    t.repeat = "daily";
    return t;
  }
};

TEST_F(TaskPages, RunsAreTheTasksChatsNewestFirst) {
  const std::string words(70, 'w');
  save_chats({
      chat("1", MONDAY_9 + 60, 3, "⏰ news", {{"prompt", "second run"}}),
      chat("2", MONDAY_9 + 120, 4, "⏰ news", {{"prompt", "another task's"}}),
      chat("3", MONDAY_9, std::nullopt, "⏰ " + words.substr(0, 50), {{"prompt", "older run"}}),
      chat("4", MONDAY_9 + 30, std::nullopt, "🎯 " + words.substr(0, 50), {{"prompt"}}),
      chat("5", MONDAY_9 + 200, std::nullopt, words.substr(0, 50), {{"asked", "user's chat"}}),
      chat("6", MONDAY_9 + 300, 3, "⏰ news", {{"prompt", "first"}, {"more", "third run"}}),
  });
  const ScheduledTask mine = task(3, words);
  EXPECT_EQ(task_runs(mine), (std::vector<TaskRun>{{"6", MONDAY_9 + 300, "third run"},
                                                   {"1", MONDAY_9 + 60, "second run"},
                                                   {"4", MONDAY_9 + 30, ""},
                                                   {"3", MONDAY_9, "older run"}}));
  EXPECT_EQ(task_runs(mine, 1).size(), 1u);
  EXPECT_TRUE(task_runs(task(9, "nothing saved for it")).empty());
}

TEST_F(TaskPages, PausedGoalPageWithQuestionAndRuns) {
  const std::string picture_answer =
      "Found   it\n\n ![map](https://maps.example/a.png) at\tlast: " + std::string(300, 'x');
  save_chats({chat("7", MONDAY_9, 5, "🎯 Find a flat", {{"prompt", picture_answer}})});
  ScheduledTask goal = task(5, "Find a flat");
  goal.goal = true;
  goal.repeat = "mon,thu";
  goal.paused = true;
  goal.notes = "Saw two listings";
  goal.ask = "Is Yafo fine?";
  const std::string page = task_page(goal);
  EXPECT_EQ(page,
            "### 🎯 Goal\nFind a flat\n\n"
            "**Repeats:** Mon, Thu · **Next:** Tue 03/03 09:00\n\n"
            "**Notes so far:**\nSaw two listings\n\n"
            "❓ **Is Yafo fine?**\n\n"
            "⏸ **Paused: it does not run till resumed**\n\n"
            "[▶ Run now](kelbrin-task:run:5)  ·  [✎ Edit](kelbrin-task:edit:5)  ·  "
            "[▶ Resume](kelbrin-task:resume:5)  ·  [✕ Cancel](kelbrin-task:cancel:5)\n\n"
            "*Answer its question below*\n\n"
            "### Past runs\n"
            "[Mon 02/03 09:00](kelbrin-task:chat:7): Found it at last: " +
                std::string(280 - 18, 'x') + "…\n");
}

TEST_F(TaskPages, EveryLabelGoesThroughTheTranslation) {
  ScheduledTask watch = task(2, "Tell me when tickets sell");
  watch.watch = "the show is announced";
  watch.repeat = "hourly";
  const std::string page =
      task_page(watch, [](const std::string& text) { return "<" + text + ">"; });
  EXPECT_EQ(page,
            "### 👀 <Watch>\nTell me when tickets sell\n\n"
            "**<Tells you only when>:** the show is announced\n\n"
            "**<Repeats>:** <hourly> · **<Next>:** Tue 03/03 09:00\n\n"
            "[▶ <Run now>](kelbrin-task:run:2)  ·  [✎ <Edit>](kelbrin-task:edit:2)  ·  "
            "[⏸ <Pause>](kelbrin-task:pause:2)  ·  [✕ <Cancel>](kelbrin-task:cancel:2)\n\n"
            "*<Type below to change it (make it shorter, also the weather, at 9 instead) or ask "
            "about its runs>*\n\n"
            "### <Past runs>\n<Not run yet.>");
  // A goal with no notes yet says so; a plain task is a scheduled task.
  ScheduledTask goal = task(4, "Learn Dutch");
  goal.goal = true;
  EXPECT_NE(task_page(goal).find("**Notes so far:**\nNone yet\n\n[▶"), std::string::npos);
  EXPECT_EQ(task_page(task(1, "Weather")).rfind("### ⏰ Scheduled task\nWeather\n", 0), 0u);
}

TEST(Pictures, MarkdownPicturesAndTheBlanksBeforeThemGo) {
  EXPECT_EQ(_IMAGES().sub("Look:\n ![a cat](file:///c.png) and ![](x)", ""), "Look: and");
  EXPECT_EQ(_IMAGES().sub("a [link](https://x) stays", ""), "a [link](https://x) stays");
}

}  // namespace
}  // namespace agent

namespace agent {
namespace {

TEST(TaskPage, AnEventTaskShowsTheWaitingDateAsItsNextRun) {
  testing::TempHome home;
  testing::ScopedTimeZone utc{"UTC"};
  ScheduledTask t;
  t.id = 3;
  t.task = "Tell me when Dana writes";
  t.repeat = "event";
  t.next = memory::tasks::NEVER;
  const std::string page = task_page(t);
  EXPECT_NE(page.find("**Repeats:** event · **Next:** Fri 01/01 00:00\n"), std::string::npos) << page;
  EXPECT_TRUE(page.ends_with("### Past runs\nNot run yet.")) << page;
}

}  // namespace
}  // namespace agent
