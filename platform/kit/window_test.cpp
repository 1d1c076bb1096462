#include "platform/desktop/key_codes.h"
#include "platform/kit/window.h"

#include <gtest/gtest.h>

#include <atomic>

#include "base/clock.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/kit/panel.h"
#include "platform/kit/text_view.h"
#include "platform/sim/sim_desktop.h"

namespace platform {
namespace {

class AppKitStandIn : public ::testing::Test {
 protected:
  void SetUp() override { sim::reset_desktop(); }
  void TearDown() override {
    quartz::sim::reset();
    base::set_clock(nullptr);
    sim::reset_desktop();
  }

  // A titled window 400 by 300 with one editable field, shown and key.
  std::shared_ptr<Window> window_with_field() {
    std::shared_ptr<Window> w;
    sim::on_main([&] {
      w = Window::make(Rect{100, 100, 400, 300}, StyleTitled | StyleClosable);
      field = TextField::make({20, 20, 200, 22});
      w->content_view()->add_subview(field);
      w->make_key_and_order_front();
      w->make_first_responder(field);
    });
    return w;
  }

  std::shared_ptr<TextField> field;
};

TEST_F(AppKitStandIn, AutoresizingKeepsAFlexibleLeftMarginViewInTheCorner) {
  auto root = View::make({0, 0, 400, 300});
  auto corner = View::make({384, 2, 14, 14});
  corner->autoresizing_mask = ViewMinXMargin;
  auto stretch = View::make({10, 10, 380, 100});
  stretch->autoresizing_mask = ViewWidthSizable | ViewHeightSizable;
  root->add_subview(corner);
  root->add_subview(stretch);
  root->set_frame({0, 0, 500, 350});
  EXPECT_EQ(corner->frame(), (Rect{484, 2, 14, 14}));
  EXPECT_EQ(stretch->frame(), (Rect{10, 10, 480, 150}));
}

TEST_F(AppKitStandIn, ViewsKeepTheirExactClass) {
  auto root = View::make();
  root->add_subview(View::make());
  root->add_subview(Button::make());
  root->add_subview(TextField::label("hi"));
  root->add_subview(ImageView::make());
  root->add_subview(TextView::make());
  std::vector<std::string> names;
  for (const auto& v : root->subviews()) names.push_back(v->class_name());
  EXPECT_EQ(names, (std::vector<std::string>{"NSView", "NSButton", "NSTextField", "NSImageView",
                                             "NSTextView"}));
  EXPECT_EQ(views_of<Button>(root).size(), 1u);
}

TEST_F(AppKitStandIn, AnEditedFieldIsEditedByTheWindowsFieldEditor) {
  auto w = window_with_field();
  sim::on_main([&] {
    auto editor = field->current_editor();
    ASSERT_TRUE(editor);
    EXPECT_TRUE(editor->is_field_editor());
    EXPECT_EQ(w->first_responder(), editor);
    editor->insert_text("abc");
    EXPECT_EQ(field->string_value(), "abc");
    // Leaving the field keeps its text and frees the editor.
    w->make_first_responder(nullptr);
    EXPECT_FALSE(field->current_editor());
    EXPECT_EQ(field->string_value(), "abc");
  });
}

TEST_F(AppKitStandIn, TheSimulatedKeyboardTypesIntoTheKeyWindowWhileTheProgramIsInFront) {
  auto w = window_with_field();
  std::string returned;
  field->action = [&](TextField& f) { returned = f.string_value(); };
  quartz::sim::type("hi there");
  quartz::sim::tap_key(platform::KEY_DELETE);  // Delete
  quartz::sim::tap_key(platform::KEY_RETURN);  // Return sends the field's action
  quartz::sim::settle();
  sim::on_main([] {});
  EXPECT_EQ(field->string_value(), "hi ther");
  EXPECT_EQ(returned, "hi ther");
}

// The US and Hebrew layouts enabled, the US one current; Hebrew's id.
std::string enable_hebrew() {
  const std::string hebrew = "com.apple.keylayout.Hebrew";
  tis::sim::set_enabled({tis::US_LAYOUT, hebrew});
  tis::sim::set_layout_map(hebrew, [](char32_t c) -> std::optional<char32_t> {
    switch (c) {
      case U'a': return U'\u05E9';
      case U'k': return U'\u05DC';
      case U'u': return U'\u05D5';
      case U'o': return U'\u05DD';
      default: return std::nullopt;
    }
  });
  return hebrew;
}

TEST_F(AppKitStandIn, TheHebrewLayoutTypesHebrewIntoTheProgramsOwnField) {
  window_with_field();
  tis::sim::select_by_hand(enable_hebrew());
  quartz::sim::type("akuo");
  quartz::sim::settle();
  sim::on_main([] {});
  EXPECT_EQ(field->string_value(), "\u05E9\u05DC\u05D5\u05DD");
}

TEST_F(AppKitStandIn, AKeyTypesWhatTheLayoutGaveWhenItWasPressed) {
  window_with_field();
  const std::string hebrew = enable_hebrew();
  std::atomic<bool> pressed{false};
  quartz::sim::on_delivery([&](const quartz::Event& e) {
    if (e.type != quartz::KeyDown || pressed.exchange(true)) return;
    // Pressed while the first key is delivered, on the US layout; routed after the switch.
    quartz::sim::type("ak");
    tis::sim::select_by_hand(hebrew);
  });
  quartz::sim::type("u");
  quartz::sim::settle();
  quartz::sim::type("o");
  quartz::sim::settle();
  sim::on_main([] {});
  EXPECT_EQ(field->string_value(), "uak\u05DD");
}

TEST_F(AppKitStandIn, ReturnAndEscapePressTheButtonsWithThoseKeyEquivalents) {
  auto w = window_with_field();
  std::vector<std::string> pressed;
  sim::on_main([&] {
    for (auto [title, key] : {std::pair{"Save", "\r"}, std::pair{"Cancel", "\x1b"}}) {
      auto b = Button::make({0, 0, 80, 30});
      b->title = title;
      b->key_equivalent = key;
      b->action = [&pressed](Button& b) { pressed.push_back(b.title); };
      w->content_view()->add_subview(b);
    }
  });
  sim::type_text("a");
  sim::press(platform::KEY_RETURN);
  sim::press(platform::KEY_RETURN, EventModifierCommand);  // other modifiers: not the button's key
  sim::press(platform::KEY_ESCAPE);
  EXPECT_EQ(pressed, (std::vector<std::string>{"Save", "Cancel"}));
  EXPECT_EQ(field->string_value(), "a");
}

TEST_F(AppKitStandIn, LocalMonitorsSeeKeysFirstAndMaySwallowThem) {
  window_with_field();
  std::vector<int> seen;
  long id = application::add_local_key_monitor([&](const AppEvent& e) -> std::optional<AppEvent> {
    seen.push_back(e.key_code);
    if (e.characters == "x") return std::nullopt;
    return e;
  });
  sim::type_text("axb");
  EXPECT_EQ(field->string_value(), "ab");
  EXPECT_EQ(seen.size(), 3u);
  application::remove_monitor(id);
  sim::type_text("x");
  EXPECT_EQ(field->string_value(), "abx");
}

TEST_F(AppKitStandIn, EditsUndoAndRedoThroughTheResponder) {
  window_with_field();
  sim::type_text("ab");
  sim::on_main([&] {
    auto editor = field->current_editor();
    EXPECT_TRUE(editor->try_to_perform("undo:"));
    EXPECT_EQ(field->string_value(), "a");
    EXPECT_TRUE(editor->try_to_perform("redo:"));
    EXPECT_EQ(field->string_value(), "ab");
    EXPECT_TRUE(editor->try_to_perform("selectAll:"));
    EXPECT_TRUE(editor->try_to_perform("cut:"));
    EXPECT_EQ(field->string_value(), "");
    EXPECT_EQ(pasteboard::string_for_type(), "ab");
    EXPECT_TRUE(editor->try_to_perform("paste:"));
    EXPECT_TRUE(editor->try_to_perform("paste:"));
    EXPECT_EQ(field->string_value(), "abab");
  });
}

TEST_F(AppKitStandIn, ClosingTellsTheDelegateAndPassesTheKeyOn) {
  std::shared_ptr<Window> back, front;
  bool closed = false;
  sim::on_main([&] {
    back = Window::make(Rect{0, 0, 100, 100}, StyleTitled);
    front = Window::make(Rect{0, 0, 100, 100}, StyleTitled);
    back->make_key_and_order_front();
    front->make_key_and_order_front();
    front->delegate = std::make_shared<WindowDelegate>();
    front->delegate->window_will_close = [&] { closed = true; };
    EXPECT_TRUE(front->is_key());
    front->close();
  });
  EXPECT_TRUE(closed);
  EXPECT_TRUE(back->is_key());
  EXPECT_EQ(application::windows(), std::vector<std::shared_ptr<Window>>{back});
}

TEST_F(AppKitStandIn, ABorderlessPanelTakesTheKeyboardOnlyWhenItsClassSaysSo) {
  struct KeyPanel : Panel {
    bool can_become_key_window() const override { return true; }
  };
  sim::on_main([&] {
    auto plain = Panel::make(Rect{0, 0, 50, 50}, StyleBorderless);
    plain->make_key_and_order_front();
    EXPECT_FALSE(plain->is_key());
    auto keyed = Panel::make<KeyPanel>(Rect{0, 0, 50, 50}, StyleBorderless);
    keyed->make_key_and_order_front();
    EXPECT_TRUE(keyed->is_key());
  });
}

TEST_F(AppKitStandIn, DefaultModeTimersWaitWhileAModalWindowRuns) {
  auto clock = std::make_shared<base::TestClock>();
  base::set_clock(clock);
  int fired = 0;
  bool fired_inside = true;
  long code = 0;
  sim::on_main([&] {
    main_run_loop().schedule_timer(1.0, false, [&] { ++fired; });
    clock->advance(2);
    auto dialog = Window::make(Rect{0, 0, 300, 200}, StyleTitled);
    sim::when_modal([&] {
      fired_inside = fired > 0;
      EXPECT_EQ(application::modal_window(), dialog);
      application::stop_modal(7);
    });
    code = application::run_modal(dialog);
  });
  EXPECT_EQ(code, 7);
  EXPECT_FALSE(fired_inside);
  sim::on_main([] {});
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(application::modal_window());
}

TEST_F(AppKitStandIn, AnAlertsAccessoryIsFilledBeforeItIsAnswered) {
  auto accessory = TextField::make({0, 0, 200, 22});
  sim::answer_alert(0, [](View& v) { dynamic_cast<TextField&>(v).set_string_value("Home"); });
  int answer = -1;
  sim::on_main([&] { answer = run_modal_alert({"Save", "", {"Save", "Cancel"}, accessory}); });
  EXPECT_EQ(answer, 0);
  EXPECT_EQ(accessory->string_value(), "Home");
}

TEST_F(AppKitStandIn, HidingGivesTheFrontBackToThePreviousApplication) {
  pid_t other = sim::launch({0, "Safari", "com.apple.Safari", "/Applications/Safari.app"});
  workspace::activate(other, true);
  application::activate(true);
  EXPECT_TRUE(application::is_active());
  application::hide();
  EXPECT_FALSE(application::is_active());
  EXPECT_EQ(workspace::frontmost_application()->pid, other);
}

TEST_F(AppKitStandIn, ThePasteboardCountsEveryClearing) {
  long before = pasteboard::change_count();
  pasteboard::clear_contents();
  pasteboard::Item item;
  item.set_data(pasteboard::TypeString, "plain");
  item.set_data(pasteboard::TypeHTML, "<b>plain</b>");
  pasteboard::write_objects({item});
  EXPECT_EQ(pasteboard::change_count(), before + 1);
  EXPECT_EQ(pasteboard::types(),
            (std::vector<std::string>{pasteboard::TypeString, pasteboard::TypeHTML}));
  EXPECT_EQ(pasteboard::data_for_type(pasteboard::TypeHTML), "<b>plain</b>");
}

}  // namespace
}  // namespace platform
