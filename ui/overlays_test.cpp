#include "ui/overlays.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <set>

#include "base/guarded.h"
#include "mac/backend.h"
#include "mac/overlays_role.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/system_colors.h"
#include "platform/kit/text_view.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"

namespace ui {
namespace {

using namespace ui::detail;
namespace ax = platform::ax;
using ::testing::eventually;

const double H = 900;  // the simulated first screen's height

TEST(GhostText, TheLabelShowsTheFirstChoiceTheOthersCountAndTab) {
  struct Case {
    core::Texts choices;
    std::string label;
  } cases[] = {
      {{"x"}, "x  \u21E5"},
      {{"first", "second", "third"}, "first   +2 \u21E7\u21E5  \u21E5"},
      {{"a", "b"}, "a   +1 \u21E7\u21E5  \u21E5"},
  };
  for (const auto& c : cases) EXPECT_EQ(_ghost_text(c.choices), c.label);
}

TEST(GhostText, TheFontFollowsTheLineWithinElevenToTwentyTwoPoints) {
  EXPECT_EQ(_ghost_font(10), 11);
  EXPECT_EQ(_ghost_font(40), 22);
  EXPECT_DOUBLE_EQ(_ghost_font(20), 14.4);
}

TEST(SelectionToolbar, TheButtonsFollowTheSelectionAndWhetherItCanBeEdited) {
  const core::Combos actions{{"Orvessa", "read_key"}, {"Translate", "translate_selection"}};
  struct Case {
    const char* rule;
    std::string selection;
    bool editable;
    core::Combos buttons;
  } cases[] = {
      {"an editable field keeps every action", "hello", true,
       {{"Orvessa", "read_key"}, {"Translate", "translate_selection"}, {"Copy", "copy:hello"}}},
      {"a read-only view drops the translation", "hello", false,
       {{"Orvessa", "read_key"}, {"Copy", "copy:hello"}}},
      {"www. gets https:// in front", " www.example.com ", false,
       {{"Orvessa", "read_key"}, {"Copy", "copy: www.example.com "},
        {"\U0001F517", "link:https://www.example.com"}}},
      {"an address with its scheme stays as it is", "http://a.example/x?y=1", false,
       {{"Orvessa", "read_key"}, {"Copy", "copy:http://a.example/x?y=1"},
        {"\U0001F517", "link:http://a.example/x?y=1"}}},
      {"two addresses are no link", "https://a.example https://b.example", false,
       {{"Orvessa", "read_key"}, {"Copy", "copy:https://a.example https://b.example"}}},
      {"a word that only looks like an address", "example.com", false,
       {{"Orvessa", "read_key"}, {"Copy", "copy:example.com"}}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(_toolbar_buttons(actions, c.selection, c.editable), c.buttons) << c.rule;
}

TEST(ShortcutsSheet, AnItemsKeysTextComesFromItsGlyphCharacterAndModifiers) {
  struct Case {
    const char* rule;
    ax::Value glyph, key, modifiers;
    std::optional<std::string> keys;
  } cases[] = {
      {"a character with Command alone", {}, "s", 0, "\u2318S"},
      {"every modifier in order", {}, "k", 7, "\u2303\u2325\u21E7\u2318K"},
      {"bit 8 alone gives the key without Command", {}, "q", 8, "Q"},
      {"missing modifiers count as none", {}, "n", {}, "\u2318N"},
      {"a glyph wins over the character", 2, "x", 0, "\u2318\u21E5"},
      {"a function key", 111 + 4, {}, 8, "F5"},
      {"a glyph missing from the table gives no key", 55, "x", 0, std::nullopt},
      {"a blank character gives no key", {}, " ", 0, std::nullopt},
      {"a control character gives no key", {}, "\x1B", 0, std::nullopt},
      {"a value of another kind counts as missing", {}, 5, 0, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(_keys(c.glyph, c.key, c.modifiers), c.keys) << c.rule;
}

TEST(ShortcutsSheet, TitlesPastThirtyOneCharactersAreCut) {
  const std::string t31(31, 'a'), t32(32, 'b');
  EXPECT_EQ(_item_title(t31), t31);
  EXPECT_EQ(_item_title(t32), std::string(30, 'b') + "\u2026");
  EXPECT_EQ(_item_title("\u05D0" + std::string(31, 'c')),
            "\u05D0" + std::string(29, 'c') + "\u2026")
      << "characters, not bytes";
}

std::vector<CheatMenu> menus_of(const std::vector<std::size_t>& sizes) {
  std::vector<CheatMenu> menus;
  for (std::size_t n : sizes) menus.push_back({"M", std::vector<std::pair<std::string, std::string>>(n)});
  return menus;
}

TEST(ShortcutsSheet, MenusFillColumnsByTheFormula) {
  struct Case {
    const char* rule;
    std::vector<std::size_t> items;
    double width, height;
    std::vector<std::vector<std::size_t>> columns;
    double tallest;
  } cases[] = {
      // rows 4 + 5 = 9: one column is enough.
      {"a short sheet is one column", {2, 3}, 1440, 876, {{0, 1}}, 9 * 18},
      // rows 22 + 22 + 12 = 56: three columns of at most 19 lines.
      {"a long sheet spreads", {20, 20, 10}, 1440, 876, {{0}, {1}, {2}}, 22 * 18},
      // rows 56 but only two columns fit in 600 points: the rest stays in the last one.
      {"a narrow screen caps the columns", {20, 20, 10}, 600, 876, {{0}, {1, 2}}, 34 * 18},
      // A column taller than the screen is cut to it less 120 points.
      {"a low screen cuts the column", {60}, 1440, 500, {{0}}, 380},
  };
  for (const auto& c : cases) {
    auto layout = _cheat_layout(menus_of(c.items), {0, 0, c.width, c.height});
    EXPECT_EQ(layout.columns, c.columns) << c.rule;
    EXPECT_EQ(layout.tallest, c.tallest) << c.rule;
    EXPECT_EQ(layout.width, double(c.columns.size()) * 270 + 48) << c.rule;
    EXPECT_EQ(layout.height, c.tallest + 48 + 28) << c.rule;
  }
}

// The pop-ups over a simulated desktop whose main run loop runs on a thread of the test's.
class Overlays : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    if (runs_main_loop()) start_main_thread();
  }
  // Without a thread of its own, the main run loop runs what was queued whenever the test
  // waits for the main thread, and waits on no clock.
  virtual bool runs_main_loop() const { return true; }
  void TearDown() override {
    // The toolbars' threads wait out their time before the clock they wait on goes.
    if (clock_) {
      clock_->advance(TOOLBAR_TIME + 1);
      EXPECT_TRUE(eventually([&] { return clock_->waiters() == 0; }));
    }
    pop_ups->hide_suggestion();
    pop_ups->hide_toolbar();
    pop_ups->hide_shortcuts();
    settle();
    DesktopTest::TearDown();
  }

  // The pop-ups as the back end is handed them.
  const std::shared_ptr<mac::Overlays> pop_ups = program_overlays();

  // Everything queued on the main thread so far has run.
  void settle() { platform::sim::on_main([] {}); }

  core::FieldRef focused() { return mac::focused_text().first; }

  template <class F>
  auto main(F fn) {
    decltype(fn()) out{};
    platform::sim::on_main([&] { out = fn(); });
    return out;
  }

  std::shared_ptr<base::TestClock> toolbar_clock() {
    clock_ = use_test_clock();
    return clock_;
  }
  // Whether that many toolbar threads come to wait on the clock.
  bool sleeping(base::TestClock& clock, int threads) {
    return eventually([&] { return clock.waiters() == threads; });
  }
  // Once the toolbar's thread waits for the application's selection, that wait passes.
  void pass(base::TestClock& clock, double seconds) {
    ASSERT_TRUE(sleeping(clock, 1));
    clock.advance(seconds);
  }
  std::shared_ptr<base::TestClock> clock_;
};

TEST_F(Overlays, TheBusyMarkSitsBesideTheCaretAndGoesForAnOwnField) {
  front_field("hello");
  auto field = focused();
  auto caret = *mac::_caret_rect(field, false);
  pop_ups->show_busy(field);
  settle();
  auto frame = main([] { return _busy_panel()->frame(); });
  EXPECT_EQ(frame, (platform::Rect{caret.x + 4, H - caret.y - caret.height / 2 - 14, 28, 28}));
  EXPECT_TRUE(main([] { return _busy_panel()->visible(); }));
  EXPECT_TRUE(main([] { return _busy_panel()->ignores_mouse_events; }));
  EXPECT_EQ(main([] { return _busy_panel()->content_view()->layer.background; }),
            platform::CONTROL_ACCENT_COLOR);

  std::shared_ptr<platform::TextView> own;
  platform::sim::on_main([&] { own = platform::TextView::make("mine"); });
  pop_ups->show_busy(mac::field_of(own));
  settle();
  EXPECT_FALSE(main([] { return _busy_panel()->visible(); }));
  pop_ups->show_busy(field);
  pop_ups->show_busy({});
  settle();
  EXPECT_FALSE(main([] { return _busy_panel()->visible(); }));
}

TEST_F(Overlays, TheGhostTextStartsAfterTheCaretOrEndsBeforeItForHebrew) {
  front_field("hello");
  auto field = focused();
  auto caret = *mac::_caret_rect(field, false);
  pop_ups->show_suggestion(field, {"world"}, [](const std::string&) {});
  settle();
  auto frame = main([] { return _ghost_panel()->frame(); });
  EXPECT_EQ(frame.x, caret.x + 1);
  EXPECT_DOUBLE_EQ(frame.y + frame.height / 2, H - caret.y - caret.height / 2)
      << "centred on the caret's line";
  EXPECT_EQ(main([] { return _ghost_panel()->content_view()->subviews().size(); }), 1u);
  auto label = main([] {
    return std::static_pointer_cast<platform::TextField>(
        _ghost_panel()->content_view()->subviews().front());
  });
  EXPECT_EQ(main([&] { return label->string_value(); }), "world  \u21E5");
  EXPECT_EQ(main([&] { return label->frame().width; }), frame.width - 6);

  pop_ups->show_suggestion(field, {"\u05E9\u05DC\u05D5\u05DD"}, [](const std::string&) {});
  settle();
  frame = main([] { return _ghost_panel()->frame(); });
  EXPECT_EQ(frame.x + frame.width, caret.x - caret.width)
      << "its right edge on the left edge of the character before the caret";
  ASSERT_TRUE(pop_ups->suggestion_shown());
  EXPECT_EQ(_suggestion()->choices, core::Texts{"\u05E9\u05DC\u05D5\u05DD"});
}

TEST_F(Overlays, NoChoicesOrNoCaretLeaveTheSuggestionAsItWas) {
  front_field("hello");
  auto field = focused();
  pop_ups->show_suggestion(field, {"one", "two"}, [](const std::string&) {},
                           core::Texts{"One", "Two"});
  settle();
  auto before = _suggestion();
  ASSERT_TRUE(before);
  EXPECT_EQ(before->labels, (core::Texts{"One", "Two"}));
  pop_ups->show_suggestion(field, {}, [](const std::string&) {});
  settle();
  EXPECT_EQ(_suggestion(), before);

  // An empty message box gives no caret bounds: replies show at its writing start, a word
  // ending does not show.
  pop_ups->hide_suggestion();
  auto box = front_field("");
  field = focused();
  pop_ups->show_suggestion(field, {"ending"}, [](const std::string&) {});
  settle();
  EXPECT_FALSE(pop_ups->suggestion_shown());
  pop_ups->show_suggestion(field, {"Sure!", "Later", "No"}, [](const std::string&) {},
                           std::nullopt, true);
  settle();
  ASSERT_TRUE(pop_ups->suggestion_shown());
  EXPECT_EQ(_suggestion()->rect, *mac::_message_box_rect(field));
  EXPECT_EQ(_suggestion()->labels, (core::Texts{"Sure!", "Later", "No"}))
      << "without labels, the choices are their own";
}

TEST_F(Overlays, HidingTheGhostTextClearsItAtOnceAndTakesThePanelAway) {
  front_field("hello");
  pop_ups->show_suggestion(focused(), {"world"}, [](const std::string&) {});
  settle();
  EXPECT_TRUE(main([] { return _ghost_panel()->visible(); }));
  pop_ups->hide_suggestion();
  EXPECT_FALSE(pop_ups->suggestion_shown()) << "cleared on the calling thread";
  settle();
  EXPECT_FALSE(main([] { return _ghost_panel()->visible(); }));
}

// Puts the overlays the Mac back end held before back in it, however the test ends.
class HeldOverlays {
 public:
  explicit HeldOverlays(std::shared_ptr<mac::MacBackend> backend)
      : backend_(std::move(backend)), before_(backend_->mac_overlays()) {}
  ~HeldOverlays() { backend_->set_overlays(before_); }
  HeldOverlays(const HeldOverlays&) = delete;
  HeldOverlays& operator=(const HeldOverlays&) = delete;

 private:
  std::shared_ptr<mac::MacBackend> backend_;
  std::shared_ptr<mac::Overlays> before_;
};

TEST_F(Overlays, TheBackEndHandsTheKeyFilterTheSuggestionShowing) {
  auto backend = mac::load_backend();
  const HeldOverlays put_back(backend);
  // The Mac's own overlays are its fixes menus (and the busy mark every back end has): the
  // pop-ups come with the program's, which offer every overlay.
  const std::set<core::Op> macs{core::Op::show_fixes, core::Op::hide_fixes, core::Op::fixes_shown,
                                core::Op::fixes_contains, core::Op::show_busy};
  for (const core::OpInfo& info : core::operations()) {
    if (info.role != core::Role::overlays) continue;
    backend->set_overlays(std::make_shared<mac::Overlays>());
    EXPECT_EQ(backend->offers(info.op), macs.count(info.op) == 1) << info.name;
    backend->set_overlays(pop_ups);
    EXPECT_TRUE(backend->offers(info.op)) << info.name;
  }
  backend->set_overlays(std::make_shared<mac::Overlays>());
  EXPECT_FALSE(backend->mac_overlays()->suggestion());
  backend->set_overlays(pop_ups);

  front_field("hel");
  base::Guarded<std::string> accepted;
  backend->overlays().show_suggestion(focused(), {"lo", "p"},
                                      [&](const std::string& s) { accepted.set(s); });
  settle();
  auto shown = backend->mac_overlays()->suggestion();
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown, _suggestion());
  shown->accept(shown->choices.front());
  EXPECT_EQ(accepted.get(), "lo");
  backend->mac_overlays()->hide_suggestion();
  EXPECT_FALSE(backend->mac_overlays()->suggestion());
}

// The toolbar's threads are the only ones that wait on the test clock.
class Toolbars : public Overlays {
 protected:
  bool runs_main_loop() const override { return false; }
  // The toolbar is drawn (and its frame recorded) once the test lets the main thread run.
  bool drawn(const std::function<bool()>& test = [] { return _toolbar_frame().has_value(); }) {
    return eventually([&] {
      settle();
      return test();
    });
  }
};

std::shared_ptr<ax::sim::TextField> select(const std::shared_ptr<ax::sim::TextField>& field,
                                           const std::string& all, long start, long length) {
  std::lock_guard lock(ax::sim::tree_lock());
  field->set_text(all);
  field->select(start, length);
  return field;
}

TEST_F(Toolbars, TheToolbarShowsOverTheReleasePointAndOnlyItsOwnTimerHidesIt) {
  auto clock = toolbar_clock();
  auto field = select(front_field(""), "see www.example.com", 4, 15);
  auto sleeping = [&](int threads) { return this->sleeping(*clock, threads); };
  pop_ups->selection_toolbar(500, 300, {{"Orvessa", "read_key"}}, [](const std::string&) {});
  ASSERT_TRUE(sleeping(1));
  clock->advance(TOOLBAR_WAIT);
  ASSERT_TRUE(drawn());
  settle();
  auto frame = main([] { return _toolbar_panel()->frame(); });
  auto titles = main([] {
    std::vector<std::string> names;
    for (const auto& b : _toolbar_panel()->buttons()) names.push_back(b->represented_object);
    return names;
  });
  EXPECT_EQ(titles, (std::vector<std::string>{"read_key", "copy:www.example.com",
                                              "link:https://www.example.com"}));
  EXPECT_EQ(frame.height, 34);
  EXPECT_DOUBLE_EQ(frame.x + frame.width / 2, 500);
  EXPECT_EQ(frame.y, H - 300 + 14);
  auto shown = *_toolbar_frame();
  EXPECT_EQ(shown, (mac::ScreenRect{frame.x, 300 - 48, frame.width, 34}));
  EXPECT_FALSE(main([] { return _toolbar_panel()->ignores_mouse_events; }));
  // Edges belong to it.
  EXPECT_TRUE(pop_ups->toolbar_contains(shown.x, shown.y));
  EXPECT_TRUE(pop_ups->toolbar_contains(shown.x + shown.width, shown.y + shown.height));
  EXPECT_FALSE(pop_ups->toolbar_contains(shown.x - 0.5, shown.y));

  // A second toolbar four seconds later outlives the first one's timer.
  ASSERT_TRUE(sleeping(1));
  clock->advance(4);
  pop_ups->selection_toolbar(600, 300, {}, [](const std::string&) {});
  ASSERT_TRUE(sleeping(2));
  clock->advance(TOOLBAR_WAIT);
  ASSERT_TRUE(drawn([&] { return _toolbar_frame() && _toolbar_frame()->x > shown.x; }));
  ASSERT_TRUE(sleeping(2));
  clock->advance(4);  // the first toolbar's 8 s are over
  ASSERT_TRUE(sleeping(1));
  EXPECT_TRUE(_toolbar_frame().has_value()) << "the first timer leaves the newer toolbar";
  clock->advance(4.2);  // and now the second's
  ASSERT_TRUE(eventually([] { return !_toolbar_frame(); }));
  EXPECT_FALSE(pop_ups->toolbar_contains(shown.x, shown.y));
  settle();
  EXPECT_FALSE(main([] { return _toolbar_panel()->visible(); }));
}

TEST_F(Toolbars, TheToolbarReadsTheSelectionOfAnEnclosingWebArea) {
  auto clock = toolbar_clock();
  auto field = front_field("");
  field->read_only = true;
  auto area = ax::sim::Node::make("AXWebArea");
  area->attr("AXSelectedTextMarkerRange", ax::Opaque{"AXTextMarkerRange", nullptr});
  area->parameterized("AXStringForTextMarkerRange",
                      [](const ax::Value&) { return std::pair{ax::Success, ax::Value("picked words")}; });
  {
    std::lock_guard lock(ax::sim::tree_lock());
    window->remove(field);
    window->add(area);
    area->add(ax::sim::Node::make("AXGroup"))->add(field);
  }
  ax::sim::focus(pid, field);
  pop_ups->selection_toolbar(400, 200,
                             {{"Orvessa", "read_key"}, {"Translate", "translate_selection"}},
                             [](const std::string&) {});
  pass(*clock, TOOLBAR_WAIT);
  ASSERT_TRUE(drawn());
  settle();
  auto names = main([] {
    std::vector<std::string> out;
    for (const auto& b : _toolbar_panel()->buttons()) out.push_back(b->represented_object);
    return out;
  });
  EXPECT_EQ(names, (std::vector<std::string>{"read_key", "copy:picked words"}))
      << "a view that cannot be edited gets no translation";
}

TEST_F(Toolbars, NoSelectionOrAnOwnFieldGivesNoToolbar) {
  auto clock = toolbar_clock();
  select(front_field(""), "   ", 0, 3);
  pop_ups->selection_toolbar(400, 200, {}, [](const std::string&) {});
  pass(*clock, TOOLBAR_WAIT);
  ASSERT_TRUE(sleeping(*clock, 0));
  EXPECT_FALSE(_toolbar_frame().has_value());
}

TEST_F(Toolbars, ToolbarButtonsCopyOpenTheLinkInChromeOrRunTheirAction) {
  auto clock = toolbar_clock();
  select(front_field(""), "https://a.example/page", 0, 22);
  base::Guarded<std::string> ran;
  pop_ups->selection_toolbar(400, 200, {{"Revise", "revise_key"}},
                             [&](const std::string& name) { ran.set(name); });
  pass(*clock, TOOLBAR_WAIT);
  ASSERT_TRUE(drawn());
  settle();
  auto buttons = main([] { return _toolbar_panel()->buttons(); });
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_EQ(main([&] { return buttons[2]->tool_tip; }), "Open in Chrome");
  EXPECT_EQ(main([&] { return buttons[1]->tool_tip; }), "Copy");

  platform::sim::click(buttons[0]);
  settle();
  EXPECT_TRUE(eventually([&] { return ran.get() == "revise_key"; }));
  EXPECT_FALSE(_toolbar_frame().has_value()) << "a press hides the toolbar first";

  platform::sim::click(buttons[1]);
  settle();
  EXPECT_EQ(main([] { return platform::pasteboard::string_for_type(); }),
            std::optional<std::string>("https://a.example/page"));

  // Chrome is not running: no profile, so the system opens the address in Chrome.
  platform::sim::click(buttons[2]);
  settle();
  ASSERT_TRUE(eventually([] { return !platform::sim::program_runs("open").empty(); }));
  EXPECT_EQ(platform::sim::program_runs("open").back(),
            (std::vector<std::string>{"-a", "Google Chrome", "https://a.example/page"}));
}

std::vector<ax::sim::MenuEntry> editor_menus() {
  using E = ax::sim::MenuEntry;
  E apple{"Apple", {E{.title = "About This Mac", .cmd_char = "a"}}};
  E file{"File",
         {E{.title = "New", .cmd_char = "n"}, E{.title = "Print…", .cmd_char = "p", .cmd_modifiers = 1},
          E{.title = "No shortcut"}}};
  E deep{"Deep", {E{.title = "Level 4", .cmd_char = "4"}}};
  E l3{"L3", {E{.title = "Level 3", .cmd_char = "3"}, deep}};
  E l2{"L2", {E{.title = "Level 2", .cmd_char = "2"}, l3}};
  E l1{"L1", {E{.title = "Level 1", .cmd_char = "1"}, l2}};
  E view{"View", {E{.title = "Next Tab", .cmd_glyph = 2, .cmd_modifiers = 4}, l1}};
  E empty{"Window", {E{.title = "Zoom"}}};
  return {apple, file, view, empty};
}

TEST_F(Overlays, TheSheetListsTheFrontApplicationsShortcutsThreeLevelsDeep) {
  front_field("");
  ax::sim::attach_menu_bar(pid, editor_menus());
  auto menus = _menus(ax::create_application(pid));
  ASSERT_EQ(menus.size(), 2u) << "the Apple menu and menus without shortcuts are left out";
  EXPECT_EQ(menus[0].title, "File");
  EXPECT_EQ(menus[0].items, (std::vector<std::pair<std::string, std::string>>{
                                {"New", "\u2318N"}, {"Print…", "\u21E7\u2318P"}}));
  EXPECT_EQ(menus[1].items, (std::vector<std::pair<std::string, std::string>>{
                                {"Next Tab", "\u2303\u2318\u21E5"},
                                {"Level 1", "\u2318" "1"},
                                {"Level 2", "\u2318" "2"},
                                {"Level 3", "\u2318" "3"}}));

  pop_ups->show_shortcuts();
  settle();
  EXPECT_TRUE(_cheat_up());
  auto panel = _sheet_panel();
  ASSERT_TRUE(panel);
  EXPECT_TRUE(main([&] { return panel->visible() && panel->ignores_mouse_events; }));
  auto frame = main([&] { return panel->frame(); });
  auto visible = platform::visible_frames().front();
  EXPECT_DOUBLE_EQ(frame.x + frame.width / 2, visible.x + visible.width / 2);
  auto heading = platform::sim::find_field(panel, "TextEdit");
  EXPECT_TRUE(heading) << "headed by the application's name";

  pop_ups->hide_shortcuts();
  EXPECT_FALSE(_cheat_up());
  settle();
  EXPECT_FALSE(main([&] { return panel->visible(); }));
}

TEST_F(Overlays, NoSheetWithOrvessaInFrontOrAfterTheHoldEnded) {
  // Command comes up before the main thread draws: the sheet stays away.
  front_field("");
  ax::sim::attach_menu_bar(pid, editor_menus());
  platform::sim::on_main([&] {
    pop_ups->show_shortcuts();
    pop_ups->hide_shortcuts();
  });
  settle();
  EXPECT_FALSE(_sheet_panel() && main([] { return _sheet_panel()->visible(); }));

  const pid_t own = platform::sim::launch(
      {::getpid(), "Orvessa", "com.kelbrin", "/Applications/Orvessa.app"});
  platform::workspace::activate(own);
  pop_ups->show_shortcuts();
  settle();
  EXPECT_FALSE(_cheat_up());
  EXPECT_FALSE(_sheet_panel() && main([] { return _sheet_panel()->visible(); }));
}

}  // namespace
}  // namespace ui
