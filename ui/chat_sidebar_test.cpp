#include <gtest/gtest.h>

#include <filesystem>

#include "agent/chat_control.h"
#include "agent/saved_chats.h"
#include "base/clock.h"
#include "base/files.h"
#include "core/controller.h"
#include "core/run_now.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/sim_mac.h"
#include "memory/tasks.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/menu.h"
#include "platform/sim/sim_desktop.h"
#include "testing/eventually.h"
#include "testing/failing_writes.h"
#include "testing/fixtures/temp_home.h"
#include "testing/fixtures/time_zone.h"
#include "ui/chat_window.h"
#include "ui/interface_hooks.h"
#include "ui/open_windows.h"
#include "ui/sidebar_rows.h"
#include "ui/test_dates.h"

namespace ui {
namespace {

using namespace platform;
namespace tasks = memory::tasks;

using testing_dates::local;

tasks::ScheduledTask task(long long id, const std::string& words, double next,
                          const std::string& repeat = "daily") {
  tasks::ScheduledTask t;
  t.id = id;
  t.task = words;
  t.first = next;
  t.next = next;
  t.repeat = repeat;
  return t;
}

void write_tasks(const std::vector<tasks::ScheduledTask>& list) {
  base::Json all = base::Json::array();
  for (const auto& t : list) all.push_back(t.to_json());
  base::files::write_atomic(tasks::TASKS_PATH(), all.dump());
}

void save_chat(const std::string& id, const std::string& title, double at) {
  agent::SavedChat chat;
  chat.id = id;
  chat.title = title;
  chat.at = at;
  chat.turns = {{"Hello " + title, "Hi"}};
  std::lock_guard lock(agent::_CHATS_LOCK());
  agent::_save_first(chat);
}

std::vector<std::string> texts(const std::vector<SideRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.kind + ":" + r.text);
  return out;
}

class SidebarRows : public ::testing::TempHomeTest {
 protected:
  void SetUp() override { core::save_config({{"language", "en"}}); }
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
};

TEST_F(SidebarRows, ChatsFallUnderTheCalendarDaysTheyWereSavedOn) {
  const double now = local(2026, 3, 10, 0, 1);
  const std::vector<agent::RecentChat> chats = {
      {"1", "late last night", local(2026, 3, 9, 23, 59)},
      {"2", "six days", local(2026, 3, 4, 12, 0)},
      {"3", "twenty-nine days", local(2026, 2, 9, 8, 0)},
      {"4", "thirty days", local(2026, 2, 8, 23, 0)},
  };
  auto rows = sidebar_rows({}, chats, now);
  EXPECT_EQ(texts(rows), (std::vector<std::string>{
                             "head:Scheduled", "none:No scheduled tasks", "head:Yesterday",
                             "chat:late last night", "head:Previous 7 days", "chat:six days",
                             "head:Previous 30 days", "chat:twenty-nine days", "head:Older",
                             "chat:thirty days"}));
  EXPECT_EQ(rows[1].second, "Ask: every morning at 8, sum up my LinkedIn");
  // Saved a minute ago, today.
  rows = sidebar_rows({}, {{"5", "just now", local(2026, 3, 10, 0, 0)}}, now);
  EXPECT_EQ(texts(rows).back(), "chat:just now");
  EXPECT_EQ(texts(rows)[2], "head:Today");
}

TEST_F(SidebarRows, TasksByNextRunWithTheirMarksAndSecondLines) {
  const double now = local(2026, 3, 10, 7, 0);
  auto event = task(1, "when Dana writes, tell me", tasks::NEVER, "event");
  auto goal = task(2, "Book the flights", local(2026, 3, 10, 8, 0));
  goal.goal = true;
  goal.notes = "- [x] compared prices\n  * [ ] call Dana about dates\n\n";
  auto asking = task(3, "Plan the trip", local(2026, 3, 11, 9, 30), "mon,thu");
  asking.goal = true;
  asking.notes = "- [ ] something";
  asking.ask = "Which hotel?";
  auto paused = task(4, "Water the plants", local(2026, 3, 12, 18, 0), "sat");
  paused.paused = true;
  auto watch = task(5, "the price of eggs", local(2026, 3, 10, 9, 0), "hourly");
  watch.watch = "when it drops";

  const auto rows = sidebar_rows({event, paused, asking, goal, watch}, {}, now);
  EXPECT_EQ(texts(rows), (std::vector<std::string>{
                             "head:Scheduled", "task:\U0001F3AF Book the flights",
                             "task:\U0001F440 the price of eggs",
                             "task:\U0001F3AF Plan the trip", "task:\u23F8 Water the plants",
                             "task:when Dana writes, tell me"}));
  EXPECT_EQ(rows[1].second, "call Dana about dates \u00B7 daily \u00B7 next Tue 10/03 08:00");
  EXPECT_EQ(rows[3].second,
            "\u2753 Which hotel? \u00B7 Mon, Thu \u00B7 next Wed 11/03 09:30");
  EXPECT_EQ(rows[4].second, "Sat \u00B7 next Thu 12/03 18:00");
  EXPECT_EQ(rows[1].number, 2);
}

TEST_F(SidebarRows, AnOpeningLongerThanEightyCharactersIsCut) {
  auto goal = task(1, "Learn", local(2026, 3, 10, 8, 0));
  goal.goal = true;
  goal.notes = std::string(100, 'x');
  const auto rows = sidebar_rows({goal}, {}, local(2026, 3, 10, 7, 0));
  EXPECT_EQ(rows[1].second.substr(0, 83), std::string(80, 'x') + " \u00B7");
}

// ---- The sidebar in the chat window

class ChatSidebar : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    core::save_config({{"language", "en"}});
    sim::reset_desktop();
    mac::testing::use_fresh_keyboard();
    clear_open_window(MainWindow::chat);
    control = core::TextControl::create();
    use_controller(control);
    install_interface_hooks();
    sim::reset_alerts();
  }
  void TearDown() override {
    sim::on_main([] {
      if (auto p = chat_panel()) {
        if (p->panel && sidebar_shown()) p->toggleSidebar();
        p->close();
      }
    });
    use_controller(nullptr);
    base::set_clock(nullptr);
    quartz::sim::reset();
    mac::reset_input_sources();
    TempHomeTest::TearDown();
  }

  static void pump() { sim::on_main([] { main_run_loop().run_pending(); }); }

  // The program's clock stands at `moment` until the test ends: which day a row falls under
  // must not hang on when the test runs.
  static void clock_at(double moment) { base::set_clock(std::make_shared<base::TestClock>(moment)); }

  std::shared_ptr<ChatPanel> open_with_sidebar() {
    agent::new_chat(*control);
    show_chat(base::Json::array(), nullptr, [this] { agent::new_chat(*control); });
    pump();
    auto p = chat_panel();
    sim::on_main([&] {
      if (!sidebar_shown()) p->toggleSidebar();
    });
    return p;
  }

  // Drags the sidebar's grip `by` points sideways, from press to release.
  static void drag_grip(const std::shared_ptr<ChatPanel>& p, double by) {
    std::shared_ptr<Window> window;
    double grip_x = 0;
    sim::on_main([&] {
      window = p->panel;
      grip_x = p->side_grip->frame().x + 4;
    });
    sim::drag(window, {grip_x, 300}, {grip_x + by, 300});
  }

  std::string open_chat_id() {
    return control->chat.with([](core::ChatState& s) { return s.chat_id; });
  }

  static long row_of(const std::shared_ptr<ChatPanel>& p, const std::string& text) {
    for (std::size_t i = 0; i < p->rows.size(); ++i)
      if (p->rows[i].text == text) return long(i);
    return -1;
  }

  std::shared_ptr<core::TextControl> control;
  ::testing::ScopedTimeZone zone{"Asia/Jerusalem"};
};

TEST_F(ChatSidebar, ShowingItWidensTheWindowOnItsSideAndListsTheStore) {
  clock_at(local(2026, 3, 10, 0, 1));  // a chat saved a minute ago, at midnight, is today's
  write_tasks({task(7, "Sum up my mail", base::clock().time() + 3600)});
  save_chat("100", "Trip to Haifa", base::clock().time() - 60);
  show_chat(base::Json::array(), nullptr, nullptr);
  pump();
  auto p = chat_panel();
  Rect before, after, chat_area;
  sim::on_main([&] {
    EXPECT_TRUE(p->side->hidden);
    before = p->panel->frame();
    p->toggleSidebar();
    after = p->panel->frame();
    chat_area = p->main->frame();
  });
  EXPECT_EQ(after.width, before.width + SIDEBAR);
  EXPECT_EQ(after.x, before.x - SIDEBAR);  // the chat area stays where it was
  EXPECT_EQ(chat_area.x, SIDEBAR);
  EXPECT_EQ(texts(p->rows),
            (std::vector<std::string>{"head:Scheduled", "task:Sum up my mail", "head:Today",
                                      "chat:Trip to Haifa"}));
  sim::on_main([&] {
    // Only chat rows can be chosen.
    EXPECT_FALSE(p->table->source->should_select_row(0));
    EXPECT_FALSE(p->table->source->should_select_row(1));
    EXPECT_TRUE(p->table->source->should_select_row(3));
    p->toggleSidebar();
    EXPECT_EQ(p->panel->frame(), before);
    EXPECT_TRUE(p->side->hidden);
  });
}

TEST_F(ChatSidebar, TheGripClampsTheWidthAndSavesItRoundedAtMouseUp) {
  auto p = open_with_sidebar();
  drag_grip(p, 400.4);
  sim::on_main([&] { EXPECT_EQ(p->side->frame().width, SIDEBAR_MAX); });
  EXPECT_EQ((*core::settings())["sidebar_width"], 560);
  drag_grip(p, -500);
  sim::on_main([&] { EXPECT_EQ(p->side->frame().width, SIDEBAR_MIN); });
  EXPECT_EQ((*core::settings())["sidebar_width"], 200);
  drag_grip(p, 50.6);
  EXPECT_EQ((*core::settings())["sidebar_width"], 251);
  Rect frame;
  sim::on_main([&] {
    frame = p->panel->frame();
    p->resize_sidebar(261);
    // The sidebar's outer (left) edge stays: the window's right edge moves.
    EXPECT_EQ(p->panel->frame().x, frame.x);
    EXPECT_EQ(p->panel->frame().width, frame.width + p->side->frame().width - 250.6);
  });
}

TEST_F(ChatSidebar, AWidthThatCannotBeSavedIsToldAndTheSidebarKeepsIt) {
  auto p = open_with_sidebar();
  ::testing::put_folder_in_place_of(home.path() / ".kelbrin.json");
  sim::answer_alert(0);
  drag_grip(p, 60);
  const auto told = sim::shown_alerts();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].message_text, "Could not save the settings");
  sim::on_main([&] { EXPECT_EQ(p->side->frame().width, SIDEBAR + 60); });
}

TEST_F(ChatSidebar, InHebrewTheSidebarIsOnTheRightAndDraggingLeftWidensIt) {
  core::save_config({{"language", "he"}});
  auto p = open_with_sidebar();
  std::shared_ptr<Window> window;
  double grip_x = 0, content_width = 0;
  Rect frame;
  sim::on_main([&] {
    window = p->panel;
    content_width = p->panel->content_view()->frame().width;
    EXPECT_EQ(p->side->frame().x, content_width - SIDEBAR);
    EXPECT_EQ(p->main->frame().x, 0);
    grip_x = p->side_grip->frame().x + 4;
    EXPECT_EQ(grip_x, content_width - SIDEBAR);
    frame = p->panel->frame();
  });
  sim::drag(window, {grip_x, 300}, {grip_x - 40, 300});
  sim::on_main([&] {
    EXPECT_EQ(p->side->frame().width, SIDEBAR + 40);
    // The outer (right) edge stays: the window grows to the left.
    EXPECT_EQ(p->panel->frame().x + p->panel->frame().width, frame.x + frame.width);
    EXPECT_EQ(p->side->frame().x, p->panel->content_view()->frame().width - SIDEBAR - 40);
  });
  EXPECT_EQ((*core::settings())["sidebar_width"], 340);
  // The settings outlive the test's home in the process: the next fixture's windows must not
  // open in Hebrew.
  core::save_config({{"language", "en"}});
}

TEST_F(ChatSidebar, DeletingTheOpenChatEmptiesTheConversationAndAnotherLeavesIt) {
  save_chat("200", "Older chat", base::clock().time() - 7200);
  auto p = open_with_sidebar();
  // The open chat gets a turn and its row.
  control->chat.with([](core::ChatState& s) { s.chat->push_back({"What is on today?", "Nothing"}); });
  agent::save_chat(*control);
  const std::string open_id = open_chat_id();
  sim::on_main([&] {
    p->restart(base::Json(*control->chat.with([](core::ChatState& s) { return s.chat; })));
  });
  sim::on_main([&] {
    ASSERT_GE(row_of(p, "What is on today?"), 0);
    EXPECT_EQ(p->table->selected_row(), row_of(p, "What is on today?"));
  });
  sim::answer_alert(0);
  sim::on_main([&] { p->delete_row(row_of(p, "Older chat")); });
  EXPECT_NE(p->text->sim_text().find("What is on today?"), std::string::npos);
  EXPECT_EQ(sim::shown_alerts().back().message_text, "Delete this chat?");
  EXPECT_EQ(sim::shown_alerts().back().informative_text,
            "\u201COlder chat\u201D is deleted. This can't be undone.");
  sim::answer_alert(0);
  sim::on_main([&] {
    p->table->select_row_indexes({row_of(p, "What is on today?")});
    p->panel->make_first_responder(p->table);
  });
  sim::press(platform::KEY_DELETE);
  EXPECT_EQ(p->text->sim_text(), "");
  EXPECT_NE(open_chat_id(), open_id);
  EXPECT_TRUE(agent::recent_chats().empty());
  sim::on_main([&] { EXPECT_EQ(texts(p->rows).back(), "none:No scheduled tasks"); });
}

TEST_F(ChatSidebar, TheContextMenuEnablesEditOnTasksAndDeleteOnTasksAndChats) {
  clock_at(local(2026, 3, 10, 9, 0));
  write_tasks({task(3, "Sum up my mail", base::clock().time() + 600)});
  save_chat("300", "A chat", base::clock().time());
  auto p = open_with_sidebar();
  sim::on_main([&] {
    auto enabled = [&](long row) {
      std::vector<bool> out;
      const auto menu = p->table->sim_menu_for_row(row);
      for (const auto& item : menu->items) out.push_back(item.enabled);
      return out;
    };
    EXPECT_EQ(enabled(0), (std::vector<bool>{false, false}));  // "Scheduled"
    EXPECT_EQ(enabled(row_of(p, "Sum up my mail")), (std::vector<bool>{true, true}));
    EXPECT_EQ(enabled(row_of(p, "A chat")), (std::vector<bool>{false, true}));
    EXPECT_EQ(enabled(row_of(p, "Today")), (std::vector<bool>{false, false}));
  });
}

TEST_F(ChatSidebar, HoverShowsOneRowsButtonsAndNarrowsItsText) {
  write_tasks({task(3, "Sum up my mail", base::clock().time() + 600)});
  save_chat("300", "A chat", base::clock().time());
  auto p = open_with_sidebar();
  sim::on_main([&] {
    const long task_row = row_of(p, "Sum up my mail"), chat_row = row_of(p, "A chat");
    auto cell = [&](long row) { return p->table->view_at_row(row); };
    auto buttons_shown = [&](long row) {
      int n = 0;
      for (const auto& v : cell(row)->subviews())
        if (dynamic_cast<Button*>(v.get()) && !v->hidden) ++n;
      return n;
    };
    const double w = p->table->column_width;
    EXPECT_EQ(buttons_shown(task_row), 0);
    const Rect task_rect = p->table->rect_of_row(task_row);
    p->table->sim_move_pointer(Point{20, task_rect.y + 10});
    EXPECT_EQ(buttons_shown(task_row), 2);  // trash and pencil
    EXPECT_EQ(cell(task_row)->subviews()[0]->frame().width, w - 18 - 64);
    const Rect chat_rect = p->table->rect_of_row(chat_row);
    p->table->sim_move_pointer(Point{20, chat_rect.y + 10});
    EXPECT_EQ(buttons_shown(task_row), 0);
    EXPECT_EQ(cell(task_row)->subviews()[0]->frame().width, w - 30);
    EXPECT_EQ(buttons_shown(chat_row), 1);
    EXPECT_EQ(cell(chat_row)->subviews()[0]->frame().width, w - 18 - 40);
    p->table->sim_move_pointer(std::nullopt);
    EXPECT_EQ(buttons_shown(chat_row), 0);
  });
}

TEST_F(ChatSidebar, ATaskRowShowsItsPageAndItsRunLinkShowsItAgainWhenDone) {
  write_tasks({task(4, "Sum up my mail", base::clock().time() + 600)});
  std::function<void()> finish;
  long long asked = 0;
  core::set_run_now([&](core::TextControl&, long long number, std::function<void()> done) {
    asked = number;
    finish = std::move(done);
    return number == 4;
  });
  auto p = open_with_sidebar();
  sim::on_main([&] { p->table->sim_click_row(row_of(p, "Sum up my mail")); });
  EXPECT_EQ(p->shown_task, 4);
  EXPECT_EQ(control->chat.with([](core::ChatState& s) { return s.about_task; }), 4);
  EXPECT_NE(p->text->sim_text().find("Sum up my mail"), std::string::npos);
  sim::on_main([&] { p->open_task_link("run", "4"); });
  EXPECT_EQ(asked, 4);
  EXPECT_NE(p->text->sim_text().find("Running\u2026 its answer comes here and as a notification."),
            std::string::npos);
  std::thread([&] { finish(); }).join();
  pump();
  EXPECT_EQ(p->text->sim_text().find("Running\u2026"), std::string::npos);
  EXPECT_EQ(p->shown_task, 4);
  // A refused run leaves the page as it is.
  sim::on_main([&] { p->open_task_link("run", "9"); });
  EXPECT_EQ(p->text->sim_text().find("Running\u2026"), std::string::npos);
  core::set_run_now(nullptr);
  // A new chat ends the page.
  sim::on_main([&] { p->newChat(); });
  EXPECT_FALSE(p->shown_task);
  EXPECT_FALSE(control->chat.with([](core::ChatState& s) { return s.about_task; }));
}

TEST_F(ChatSidebar, CancellingFromAPageAsksAndPausingReloads) {
  write_tasks({task(5, "Sum up my mail", base::clock().time() + 600)});
  auto p = open_with_sidebar();
  sim::on_main([&] { p->show_task(5); });
  sim::on_main([&] { p->open_task_link("pause", "5"); });
  EXPECT_TRUE(tasks::load().front().paused.value_or(false));
  EXPECT_EQ(texts(p->rows)[1], "task:\u23F8 Sum up my mail");
  sim::answer_alert(1);  // "Back"
  sim::on_main([&] { p->open_task_link("cancel", "5"); });
  EXPECT_EQ(sim::shown_alerts().back().message_text, "Cancel this task?");
  EXPECT_EQ(sim::shown_alerts().back().informative_text,
            "\u201CSum up my mail\u201D It won't run again.");
  EXPECT_EQ(tasks::load().size(), 1u);
  sim::answer_alert(0);  // "Cancel"
  sim::on_main([&] { p->open_task_link("cancel", "5"); });
  EXPECT_TRUE(tasks::load().empty());
  EXPECT_FALSE(p->shown_task);
  EXPECT_EQ(texts(p->rows)[1], "none:No scheduled tasks");
}

TEST_F(ChatSidebar, APageOfATaskThatIsGoneRestartsEmpty) {
  auto p = open_with_sidebar();
  sim::on_main([&] {
    p->add("AI", "something");
    p->show_task(42);
  });
  EXPECT_EQ(p->text->sim_text(), "");
  EXPECT_FALSE(p->shown_task);
}

TEST_F(ChatSidebar, TasksChangedReloadsTheSidebar) {
  auto p = open_with_sidebar();
  write_tasks({task(8, "Water the plants", base::clock().time() + 600)});
  tasks_changed();
  pump();
  EXPECT_EQ(texts(p->rows)[1], "task:Water the plants");
}

}  // namespace
}  // namespace ui
