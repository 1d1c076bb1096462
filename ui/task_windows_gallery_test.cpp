// Pictures of the chat window with its sidebar, the task editor and the meetings window, in
// English and in Hebrew, into pictures/ of the build folder, with the checks that hold for
// their mirrored layout.
#include <gtest/gtest.h>

#include "agent/saved_chats.h"
#include "base/clock.h"
#include "base/files.h"
#include "build_paths.h"
#include "core/controller.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/sim_mac.h"
#include "memory/meeting_files.h"
#include "memory/tasks.h"
#include "platform/desktop/quartz_events.h"
#include "platform/kit/app_driver.h"
#include "platform/pictures/window_picture.h"
#include "platform/sim/sim_desktop.h"
#include "testing/fixtures/temp_home.h"
#include "testing/gallery.h"
#include "ui/chat_window.h"
#include "ui/interface_language.h"
#include "ui/meetings_window.h"
#include "ui/task_editor.h"

namespace ui {
namespace {

using namespace platform;
namespace fs = std::filesystem;
namespace tasks = memory::tasks;

class TaskWindowsGallery : public ::testing::TempHomeTest,
                           public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    core::save_config({{"language", GetParam()}});
    sim::reset_desktop();
    mac::testing::use_fresh_keyboard();
    control = core::TextControl::create();
    use_controller(control);
    const bool he = std::string(GetParam()) == "he";
    tasks::ScheduledTask t;
    t.id = 1;
    t.task = he ? "\u05E1\u05DB\u05DD \u05DC\u05D9 \u05D0\u05EA \u05D4\u05DE\u05D9\u05D9\u05DC"
                : "Sum up my mail";
    t.first = t.next = base::clock().time() + 3600;
    t.repeat = "mon,thu";
    t.apps = true;
    base::files::write_atomic(tasks::TASKS_PATH(), base::Json::array({t.to_json()}).dump());
    task = t;
    agent::SavedChat chat;
    chat.id = "1";
    chat.title = he ? "\u05D8\u05D9\u05D5\u05DC \u05DC\u05D7\u05D9\u05E4\u05D4" : "Trip to Haifa";
    chat.at = base::clock().time() - 86400;
    chat.turns = {{"Hi", "Hello"}};
    {
      std::lock_guard lock(agent::_CHATS_LOCK());
      agent::_save_first(chat);
    }
    const fs::path base = memory::meetings::MEETINGS_DIR() / "2026-10-12 14.30.05";
    base::files::make_dirs(memory::meetings::MEETINGS_DIR());
    base::files::write_atomic(memory::meetings::meeting_paths(base).transcript,
                              "Meeting\n[00:01] We agreed on the budget for the spring.\n");
    base::files::write_atomic(memory::meetings::meeting_paths(base).notes,
                              "# Budget review\n\n- The budget for the spring is agreed.\n");
  }
  void TearDown() override {
    use_controller(nullptr);
    quartz::sim::reset();
    mac::reset_input_sources();
    core::save_config({{"language", "en"}});
  }

  void keep(const std::string& name, const pictures::Picture& picture) {
    ::testing::add_to_gallery(name + "-" + GetParam() + ".png", picture);
  }

  static const pictures::DrawnView* drawn(const pictures::Picture& picture,
                                          const std::string& class_name) {
    for (const auto& v : picture.record.views)
      if (v.class_name == class_name) return &v;
    return nullptr;
  }

  std::shared_ptr<core::TextControl> control;
  tasks::ScheduledTask task;
};

TEST_P(TaskWindowsGallery, TheChatSidebarIsOnTheInterfacesLeadingSide) {
  pictures::Picture picture;
  double width = 0;
  sim::on_main([&] {
    auto chat = std::make_shared<ChatPanel>();
    chat->open(base::Json::array(), nullptr, nullptr);
    if (!sidebar_shown()) chat->toggleSidebar();
    chat->table->sim_move_pointer(Point{20, chat->table->rect_of_row(1).y + 10});
    width = chat->panel->frame().width;
    picture = pictures::draw_window(*chat->panel, 2);
    chat->toggleSidebar();
    chat->close();
  });
  keep("chat-sidebar", picture);
  const auto* table = drawn(picture, "NSTableView");
  ASSERT_TRUE(table);
  if (rtl())
    EXPECT_GT(table->frame.x, width / 2);
  else
    EXPECT_LT(table->frame.x, width / 2);
  EXPECT_TRUE(drawn(picture, "_ChatRow"));
}

TEST_P(TaskWindowsGallery, TheTaskEditor) {
  pictures::Picture picture;
  auto editor = std::make_shared<_TaskEditor>();
  sim::when_modal([&] {
    picture = pictures::draw_window(*editor->panel, 2);
    editor->stop();
  });
  sim::on_main([&] { editor->run(task); });
  keep("task-editor", picture);
  const auto* days = drawn(picture, "NSSegmentedControl");
  ASSERT_TRUE(days);
  EXPECT_TRUE(drawn(picture, "NSSwitch"));
  EXPECT_TRUE(drawn(picture, "NSDatePicker"));
}

TEST_P(TaskWindowsGallery, TheMeetingsWindow) {
  pictures::Picture picture;
  sim::on_main([&] {
    auto p = show_meetings();
    picture = pictures::draw_window(*p->panel, 2);
    p->close();
  });
  keep("meetings-window", picture);
  const pictures::DrawnView* record = nullptr;
  for (const auto& v : picture.record.views)
    if (v.class_name == "NSButton" && v.frame.width == 160) record = &v;
  ASSERT_TRUE(record);
  if (rtl())
    EXPECT_LT(record->frame.x, 450);
  else
    EXPECT_GT(record->frame.x, 450);
  EXPECT_TRUE(drawn(picture, "_ClipRow"));
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TaskWindowsGallery, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
