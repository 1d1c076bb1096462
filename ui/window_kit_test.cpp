#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/screenshot.h"
#include "mac/sim_mac.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/sim/sim_desktop.h"
#include "testing/fixtures/temp_home.h"
#include "ui/interface_language.h"
#include "ui/open_windows.h"
#include "ui/pictures.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using namespace platform;
using namespace ui::detail;
namespace app = platform::application;

constexpr const char* SHALOM = "\u05E9\u05DC\u05D5\u05DD";  // four Hebrew letters

class WindowKit : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    TempHomeTest::SetUp();
    // The settings are cached across homes: every test starts in the English interface.
    core::save_config({{"language", "en"}});
    sim::reset_desktop();
    mac::testing::use_fresh_keyboard();
    for (auto w : {MainWindow::clipboard, MainWindow::text_tools, MainWindow::chat})
      clear_open_window(w);
  }
  void TearDown() override {
    quartz::sim::reset();
    mac::reset_input_sources();
    sim::reset_desktop();
    TempHomeTest::TearDown();
  }
};

TEST_F(WindowKit, TrGivesTheHebrewOnlyInTheHebrewInterface) {
  struct Case {
    const char* language;
    std::string english, shown;
  } cases[] = {
      {"en", "Version {}", "Version {}"},
      {"he", "Version {}", "\u05D2\u05E8\u05E1\u05D4 {}"},
      {"he", "Type here\u2026", "\u05D4\u05E7\u05DC\u05D9\u05D3\u05D5 \u05DB\u05D0\u05DF\u2026"},
      {"he", " Version {}", " Version {}"},  // no trimming
      {"he", "version {}", "version {}"},    // no case folding
      {"he", "Nothing like it", "Nothing like it"},
  };
  for (const auto& c : cases) {
    core::save_config({{"language", c.language}});
    EXPECT_EQ(tr(c.english), c.shown) << c.language << " " << c.english;
    EXPECT_EQ(rtl(), std::string(c.language) == "he");
  }
  EXPECT_EQ(LANGUAGES[0].second, "English");
  EXPECT_EQ(LANGUAGES[1].first, "he");
}

TEST_F(WindowKit, IsHebrewCountsHebrewAgainstLatinLetters) {
  struct Case {
    std::string text;
    bool hebrew;
  } cases[] = {
      {"", false},
      {std::string(SHALOM) + "abcd", false},        // a tie
      {std::string(SHALOM) + " hello", false},      // four against five
      {std::string(SHALOM) + " 123 !?", true},      // digits and marks count for neither
      {"\u05D0\u05B8 hi", false},                   // a point of the Hebrew block counts
      {"\u05D0\u05B8\u05D1 hi", true},
  };
  for (const auto& c : cases) EXPECT_EQ(_is_hebrew(c.text), c.hebrew) << c.text;
}

TEST_F(WindowKit, MirrorTurnsALayoutFromTheLeftIntoItsRightToLeftForm) {
  auto root = View::make({0, 0, 400, 300});
  auto moved = View::make({10, 20, 100, 40});
  auto inner = View::make({5, 5, 30, 10});
  moved->add_subview(inner);
  auto centred = _label(root, "Title", 50, 250, 300, {.centred = true});
  auto hint = _label(root, "\u2303 \u2190 \u2303 \u2192", 0, 200, 120);
  auto hebrew = _label(root, SHALOM, 0, 170, 120);
  auto button = Button::make({0, 0, 80, 30});
  button->add_subview(View::make({1, 1, 10, 10}));
  auto grip = _add_grip(root, 400);
  grip->add_subview(View::make({1, 1, 4, 4}));
  root->add_subview(moved);
  root->add_subview(button);
  mirror(root);

  EXPECT_EQ(moved->frame(), (Rect{290, 20, 100, 40}));
  EXPECT_EQ(moved->user_interface_layout_direction, LayoutDirection::RightToLeft);
  EXPECT_EQ(inner->frame().x, 65);  // a plain view is entered
  EXPECT_EQ(centred->frame().x, 50);
  EXPECT_EQ(centred->alignment, TextAlignment::Center);
  EXPECT_EQ(hint->alignment, TextAlignment::Right);
  EXPECT_EQ(hint->base_writing_direction, WritingDirection::LeftToRight);
  EXPECT_EQ(hebrew->base_writing_direction, WritingDirection::RightToLeft);
  EXPECT_EQ(button->frame().x, 320);
  EXPECT_EQ(button->subviews()[0]->frame().x, 1);  // buttons are not entered
  EXPECT_EQ(grip->subviews()[0]->frame().x, 1);    // nor subclasses of the plain view
}

TEST_F(WindowKit, FollowKeyboardTakesTheFirstLetterElseTheKeyboard) {
  struct Case {
    const char* name;
    std::string text;
    bool hebrew_keyboard;
    WritingDirection direction;
    std::string placeholder;  // the placeholder shown, when the field is not being edited
  } cases[] = {
      {"DigitsThenEnglish", "42 apples", true, WritingDirection::LeftToRight, "Type here\u2026"},
      {"OnlyDigitsOnHebrew", "42", true, WritingDirection::RightToLeft,
       "\u05D4\u05E7\u05DC\u05D9\u05D3\u05D5 \u05DB\u05D0\u05DF\u2026"},
      {"EmptyOnHebrewInTheEnglishInterface", "", true, WritingDirection::RightToLeft,
       "\u05D4\u05E7\u05DC\u05D9\u05D3\u05D5 \u05DB\u05D0\u05DF\u2026"},
      {"EmptyOnEnglish", "", false, WritingDirection::LeftToRight, "Type here\u2026"},
      {"HebrewOnEnglish", SHALOM, false, WritingDirection::RightToLeft,
       "\u05D4\u05E7\u05DC\u05D9\u05D3\u05D5 \u05DB\u05D0\u05DF\u2026"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    mac::testing::use_fresh_keyboard();
    tis::sim::select_by_hand(c.hebrew_keyboard ? mac::testing::HEBREW_LAYOUT : tis::US_LAYOUT);
    sim::on_main([&] {
      mac::watch_layout();
      auto field = TextField::make({0, 0, 200, 22});
      field->set_string_value(c.text);
      _follow_keyboard(field, "Type here\u2026");
      EXPECT_EQ(field->base_writing_direction, c.direction);
      EXPECT_EQ(field->alignment, c.direction == WritingDirection::RightToLeft
                                      ? TextAlignment::Right
                                      : TextAlignment::Left);
      ASSERT_TRUE(field->placeholder_attributed_string);
      EXPECT_EQ(field->placeholder_attributed_string->text, c.placeholder);
      EXPECT_EQ(field->placeholder_attributed_string->color, PLACEHOLDER_GREY);
      EXPECT_EQ(field->placeholder_attributed_string->font.size, 16);
    });
  }
}

TEST_F(WindowKit, FollowKeyboardWhileEditingTurnsTheFieldEditor) {
  sim::on_main([&] {
    auto [panel, content] = _dark_panel(nullptr, 600, 400);
    auto field = _input_field(_box(content, 20, 20, 560, 40, 0, INPUT_WELL), 560);
    panel->make_key_and_order_front();
    panel->make_first_responder(field);
    field->current_editor()->insert_text(SHALOM);
    _follow_keyboard(field, "Type here\u2026");
    EXPECT_EQ(field->current_editor()->base_writing_direction, WritingDirection::RightToLeft);
    EXPECT_EQ(field->current_editor()->alignment, TextAlignment::Right);
    EXPECT_FALSE(field->placeholder_attributed_string);  // the field itself is left alone
  });
}

class EditKey : public WindowKit {
 protected:
  void SetUp() override {
    WindowKit::SetUp();
    sim::on_main([&] {
      window = Window::make(Rect{0, 0, 400, 300}, StyleTitled);
      view = TextView::make("one two");
      window->content_view()->add_subview(view);
      window->make_first_responder(view);
    });
  }
  bool key(int code, std::uint64_t flags, const std::string& chars = "") {
    AppEvent e;
    e.key_code = code;
    e.modifier_flags = flags;
    e.characters = chars;
    bool handled = false;
    sim::on_main([&] { handled = _edit_key(*window, e, whole); });
    return handled;
  }
  std::shared_ptr<Window> window;
  std::shared_ptr<TextView> view, whole;
};

TEST_F(EditKey, CommandShortcutsGoByKeyPosition) {
  constexpr auto CMD = EventModifierCommand, SHIFT = EventModifierShift;
  EXPECT_FALSE(key(platform::KEY_C, EventModifierControl, "c"));  // ⌃C is no editing shortcut
  EXPECT_FALSE(key(platform::KEY_Q, CMD, "q"));
  view->sim_select(0, 3);
  EXPECT_TRUE(key(platform::KEY_C, CMD, "c"));
  EXPECT_EQ(pasteboard::string_for_type(), "one");
  view->sim_select(4, 3);
  EXPECT_TRUE(key(platform::KEY_C, CMD, "\u05D1"));  // the C position on the Hebrew layout
  EXPECT_EQ(pasteboard::string_for_type(), "two");
  EXPECT_TRUE(key(platform::KEY_X, CMD, "x"));
  EXPECT_EQ(view->sim_text(), "one ");
  EXPECT_TRUE(key(platform::KEY_Z, CMD, "z"));
  EXPECT_EQ(view->sim_text(), "one two");
  EXPECT_TRUE(key(platform::KEY_Z, CMD | SHIFT, "Z"));
  EXPECT_EQ(view->sim_text(), "one ");
  EXPECT_TRUE(key(platform::KEY_A, CMD, "a"));
  EXPECT_EQ(view->sim_selection(), (NSRange{0, 4}));
  EXPECT_TRUE(key(platform::KEY_V, CMD, "v"));
  EXPECT_EQ(view->sim_text(), "two");
}

TEST_F(EditKey, CopyWithNothingSelectedCopiesTheWholeViewOnlyWhenAsked) {
  view->sim_select(2, 0);
  pasteboard::clear_contents();
  pasteboard::set_string("before");
  EXPECT_TRUE(key(platform::KEY_C, EventModifierCommand, "c"));
  EXPECT_EQ(pasteboard::string_for_type(), "before");  // nothing selected, nothing asked
  whole = view;
  pasteboard::set_data("<i>x</i>", pasteboard::TypeHTML);
  EXPECT_TRUE(key(platform::KEY_C, EventModifierCommand, "c"));
  EXPECT_EQ(pasteboard::items().size(), 1u);
  EXPECT_EQ(pasteboard::types(), std::vector<std::string>{pasteboard::TypeString});
  EXPECT_EQ(pasteboard::string_for_type(), "one two");
}

TEST_F(EditKey, UndoWithoutAnUndoManagerStillCountsAsHandled) {
  view->allows_undo = false;
  EXPECT_TRUE(key(platform::KEY_Z, EventModifierCommand, "z"));
  EXPECT_EQ(view->sim_text(), "one two");
}

TEST_F(WindowKit, TheDockIconStaysWhileAMainWindowOrAModalOneIsOpen) {
  auto chat = Window::make("chat");
  _in_dock(true);
  EXPECT_EQ(app::activation_policy(), app::ActivationPolicy::Regular);
  set_open_window(MainWindow::chat, chat);
  _in_dock(false);
  EXPECT_EQ(app::activation_policy(), app::ActivationPolicy::Regular);
  clear_open_window(MainWindow::chat);
  set_open_window(MainWindow::clipboard, chat);  // the clipboard window keeps no Dock icon
  _in_dock(false);
  EXPECT_EQ(app::activation_policy(), app::ActivationPolicy::Accessory);

  _in_dock(true);
  app::ActivationPolicy during = app::ActivationPolicy::Prohibited;
  sim::on_main([&] {
    auto settings = Window::make(Rect{0, 0, 600, 400}, StyleTitled);
    sim::when_modal([&] {
      _in_dock(false);
      during = app::activation_policy();
      app::stop_modal();
    });
    app::run_modal(settings);
  });
  EXPECT_EQ(during, app::ActivationPolicy::Regular);
}

TEST_F(WindowKit, HideAppStepsBackOnlyWhenNoMainWindowIsOpen) {
  pid_t safari = sim::launch({0, "Safari", "com.apple.Safari", "/Applications/Safari.app"});
  workspace::activate(safari, true);
  app::activate(true);
  auto clip = Window::make("clipboard");
  set_open_window(MainWindow::clipboard, clip);
  _hide_app();  // the chat closed while the clipboard window is open
  EXPECT_TRUE(app::is_active());
  clear_open_window(MainWindow::clipboard);
  _hide_app();
  EXPECT_FALSE(app::is_active());
  EXPECT_EQ(workspace::frontmost_application()->pid, safari);
}

TEST_F(WindowKit, HideAppFrontsTheModalWindowInstead) {
  bool modal_key = false;
  sim::on_main([&] {
    auto settings = Window::make(Rect{0, 0, 600, 400}, StyleTitled);
    auto other = Window::make(Rect{0, 0, 100, 100}, StyleTitled);
    sim::when_modal([&] {
      other->make_key_and_order_front();
      _hide_app();
      modal_key = settings->is_key();
      app::stop_modal();
    });
    app::run_modal(settings);
  });
  EXPECT_TRUE(modal_key);
  EXPECT_FALSE(app::is_hidden());
}

TEST_F(WindowKit, PngCapsTheLongestSideOfRealPictures) {
  struct Case {
    int width, height, want_width, want_height;
  } cases[] = {
      {4032, 3024, 1568, 1176},
      {2000, 1, 1568, 1},
      {1000, 500, 1000, 500},
      {1, 4000, 1, 1568},
  };
  for (const auto& c : cases) {
    auto path = home / "picture.png";
    {
      std::ofstream out(path, std::ios::binary);
      out << Bitmap(c.width, c.height).png();
    }
    auto image = Image::from_file(path.string());
    ASSERT_TRUE(image);
    auto png = Image::from_data(mac::_png(*image));
    ASSERT_TRUE(png);
    EXPECT_EQ(png->best_representation()->pixels_wide, c.want_width) << c.width;
    EXPECT_EQ(png->best_representation()->pixels_high, c.want_height) << c.height;
  }
}

TEST_F(WindowKit, PngDrawsThePicturesPixels) {
  auto source = Image::make({2, 1});
  source->representations.push_back({2, 1, {255, 0, 0, 255, 0, 0, 255, 255}});
  auto back = Image::from_data(mac::_png(*source));
  ASSERT_TRUE(back);
  EXPECT_EQ(back->best_representation()->rgba,
            (std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255}));
}

TEST_F(WindowKit, TheMarkIsATemplateOfTwoSizesAndTheIconFallsBackToASymbol) {
  auto mark = _mark();
  ASSERT_TRUE(mark);
  EXPECT_TRUE(mark->is_template);
  EXPECT_EQ(mark->size, (Size{18, 18}));
  ASSERT_EQ(mark->representations.size(), 2u);
  EXPECT_EQ(mark->representations[1].pixels_wide, 36);
  EXPECT_EQ(mark->accessibility_description, "Orvessa");
  EXPECT_TRUE(_mark("menubar-blink"));
  EXPECT_FALSE(_mark("no-such-mark"));
  EXPECT_EQ(_mark_icon(44)->size, (Size{44, 44}));
  EXPECT_EQ(_symbol(PAUSED_SYMBOL, 16)->symbol_name, "pause.circle");
  EXPECT_EQ(_symbol(PAUSED_SYMBOL, 16)->accessibility_description, "");

  ::setenv("KELBRIN_RESOURCES", home.path().c_str(), 1);
  auto icon = _mark_icon(30);
  ::unsetenv("KELBRIN_RESOURCES");
  EXPECT_EQ(icon->symbol_name, "keyboard.fill");
  EXPECT_EQ(icon->accessibility_description, "Orvessa");
}

TEST_F(WindowKit, TheGripKeepsTheTopLeftCornerAndTheMinimumSize) {
  std::shared_ptr<Panel> panel;
  bool stored = false;
  auto delegate = std::make_shared<WindowDelegate>();
  delegate->window_did_end_live_resize = [&] { stored = true; };
  sim::on_main([&] {
    auto made = _dark_panel(delegate, 600, 400);
    panel = made.first;
    panel->set_frame({100, 100, 600, 400});
    _add_grip(made.second, 600);
    panel->make_key_and_order_front();
  });
  const Point grip_centre{600 - 16 + 7, 2 + 7};
  // Down and to the right: wider and taller, the top edge where it was.
  sim::drag(panel, grip_centre, {grip_centre.x + 50, grip_centre.y - 30});
  EXPECT_EQ(panel->frame(), (Rect{100, 70, 650, 430}));
  EXPECT_TRUE(stored);
  // Up past the minimum height and left past the minimum width.
  sim::drag(panel, {650 - 16 + 7, 9}, {650 - 16 + 7 - 400, 9 + 300});
  EXPECT_EQ(panel->frame(), (Rect{100, 500 - 320, 480, 320}));
  // The grip stays in the bottom right corner as the window changes size.
  auto grip = views_of<ResizeGrip>(panel->content_view()).at(0);
  EXPECT_EQ(grip->frame().x, 480 - 16);
  EXPECT_EQ(grip->cursor_rects().at(0).cursor, "frameResize:4:3");
}

TEST_F(WindowKit, TheBrandAndDarkLooksUseTheirTones) {
  sim::on_main([&] {
    auto [brand, content] = _brand_panel(560, 600, "Welcome", 64);
    EXPECT_EQ(brand->title, "Welcome");
    EXPECT_FALSE(brand->title_visible);
    EXPECT_EQ(content->layer.background, (Color{11 / 255.0, 13 / 255.0, 28 / 255.0, 1}));
    EXPECT_EQ(content->layer.sublayers.at(0).frame, (Rect{0, 280, 560, 320}));
    auto tile = content->subviews().at(0);
    EXPECT_EQ(tile->frame(), (Rect{248, 492, 64, 64}));
    EXPECT_EQ(tile->layer.corner_radius, 16);
    EXPECT_EQ(tile->layer.shadow->radius, 18);
    auto face = std::dynamic_pointer_cast<ImageView>(content->subviews().at(1));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->image->size, (Size{45, 45}));

    auto ok = _brand_button(content, "Start", nullptr, {20, 20, 120, 40});
    auto later = _brand_button(content, "Later", nullptr, {160, 20, 120, 40}, "", false);
    EXPECT_EQ(ok->key_equivalent, "\r");
    EXPECT_EQ(ok->title_font, (Font{15, "semibold"}));
    EXPECT_EQ(later->title_font, (Font{14, "semibold"}));
    EXPECT_EQ(later->layer.border_color, SECONDARY_BORDER);
    EXPECT_FALSE(ok->layer.border_color);

    auto [dark, dark_content] = _dark_panel(nullptr, 600, 400);
    EXPECT_EQ(dark->class_name(), "KeyPanel");
    EXPECT_TRUE(dark->works_when_modal());
    EXPECT_EQ(dark->min_size, (Size{480, 320}));
    EXPECT_TRUE(dark->standard_button_hidden(WindowButton::Zoom));
    EXPECT_EQ(dark_content->layer.corner_radius, 18);
    EXPECT_EQ(dark_content->layer.border_color, DARK_BORDER);
  });
}

TEST_F(WindowKit, AnOwnInputFieldTakesTheSimulatedKeyboardAndTheBackEndSeesIt) {
  std::shared_ptr<TextField> field;
  sim::on_main([&] {
    auto [panel, content] = _dark_panel(nullptr, 600, 400);
    field = _input_field(_box(content, 20, 20, 560, 40, 0, INPUT_WELL), 560);
    panel->make_key_and_order_front();
    panel->make_first_responder(field);
  });
  quartz::sim::type("hello");
  quartz::sim::tap_key(platform::KEY_LEFT);  // left
  quartz::sim::type("X");
  quartz::sim::settle();
  sim::on_main([] {});
  EXPECT_EQ(field->string_value(), "hellXo");
  // The focused field as the back end reads it: the field editor of the program's own window.
  sim::on_main([&] {
    auto window = app::key_window();
    auto editor = std::dynamic_pointer_cast<TextView>(window->first_responder());
    ASSERT_TRUE(editor);
    EXPECT_EQ(editor->editing_field(), field);
    EXPECT_TRUE(editor->is_editable());
  });
}

}  // namespace
}  // namespace ui
