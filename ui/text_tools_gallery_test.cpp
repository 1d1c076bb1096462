// The text tools window and the pop-ups drawn in English and in Hebrew into pictures/ of the
// build folder, for a person to look at, with the checks that hold for their pictures.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "build_paths.h"
#include "core/settings.h"
#include "mac/input_sources.h"
#include "mac/overlays_role.h"
#include "mac/sim_mac.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/input_sources.h"
#include "platform/kit/app_driver.h"
#include "platform/pictures/window_picture.h"
#include "testing/eventually.h"
#include "testing/gallery.h"
#include "ui/hebrew.h"
#include "ui/interface_language.h"
#include "ui/overlays.h"
#include "ui/text_window.h"

namespace ui {
namespace {

using namespace platform;
namespace fs = std::filesystem;

class TextToolsGallery : public mac::testing::DesktopTest,
                         public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    core::save_config({{"language", GetParam()}});
    mac::testing::use_fresh_keyboard();
    tis::sim::select_by_hand(rtl() ? mac::testing::HEBREW_LAYOUT : tis::US_LAYOUT);
    start_main_thread();
    sim::on_main([] { mac::watch_layout(); });
  }
  void TearDown() override {
    sim::on_main([] {
      if (_result_panel) _result_panel->close();
      _result_panel.reset();
    });
    pop_ups->hide_toolbar();
    pop_ups->hide_shortcuts();
    sim::on_main([] {});
    DesktopTest::TearDown();
    mac::reset_input_sources();
    core::save_config({{"language", "en"}});
  }

  const std::shared_ptr<mac::Overlays> pop_ups = program_overlays();

  pictures::Picture keep(const std::string& name, const Window& window) {
    pictures::Picture picture;
    sim::on_main([&] { picture = pictures::draw_window(window, 2); });
    ::testing::add_to_gallery(name + "-" + GetParam() + ".png", picture);
    return picture;
  }

  static const pictures::DrawnLine* line_of(const pictures::Picture& picture,
                                            const std::string& text) {
    for (const auto& line : picture.record.lines)
      if (line.text == text) return &line;
    return nullptr;
  }
};

TEST_P(TextToolsGallery, TheTextWindowRunsTheInterfacesWayAndEachWellItsOwn) {
  TrMisses misses;
  show_selection("Dana wrote: \u05E0\u05E4\u05D2\u05E9 \u05DE\u05D7\u05E8 \u05D1\u05E9\u05DC\u05D5\u05E9",
                 [](const std::string&, const std::optional<std::string>&, const std::string&) {},
                 {"Tone"});
  auto answer = show_result("Translation");
  answer.fill("We meet tomorrow at three.");
  sim::on_main([] {});
  std::shared_ptr<Panel> panel;
  sim::on_main([&] { panel = _result_panel->panel; });
  ASSERT_TRUE(panel);
  const auto picture = keep("text-window", *panel);
  const double width = panel->frame().width;
  EXPECT_EQ(picture.pixels_wide, int(width * 2));

  const std::string heading = tr("Selected text");
  const auto* shown = line_of(picture, heading);
  ASSERT_TRUE(shown);
  if (rtl())
    EXPECT_GT(shown->box.x, width / 2) << "the heading at the leading edge";
  else
    EXPECT_LT(shown->box.x, width / 2);
  for (const auto& line : picture.record.lines) {
    if (line.character_x.size() < 2) continue;
    if (line.text.starts_with("Dana wrote")) {
      EXPECT_EQ(line.direction, WritingDirection::RightToLeft) << "more Hebrew than Latin";
    }
    if (line.text.starts_with("We meet")) {
      EXPECT_EQ(line.direction, WritingDirection::LeftToRight);
    }
  }
  EXPECT_EQ(misses.texts(), std::vector<std::string>{});
}

TEST_P(TextToolsGallery, TheToolbarAndTheSheetDrawInTheirDarkLook) {
  TrMisses misses;
  auto front = mac::testing::open_front_field("");
  {
    std::lock_guard lock(ax::sim::tree_lock());
    front.field->set_text("read www.example.com now");
    front.field->select(5, 15);
  }
  pop_ups->selection_toolbar(600, 400,
                             {{"Orvessa", "read_key"}, {"Translate", "translate_selection"},
                              {"Revise", "revise_key"}},
                             [](const std::string&) {});
  ASSERT_TRUE(::testing::eventually([] { return detail::_toolbar_frame().has_value(); }));
  sim::on_main([] {});
  std::shared_ptr<Panel> toolbar;
  sim::on_main([&] { toolbar = detail::_toolbar_panel(); });
  const auto bar = keep("selection-toolbar", *toolbar);
  EXPECT_TRUE(line_of(bar, tr("Revise")));

  using E = ax::sim::MenuEntry;
  ax::sim::attach_menu_bar(front.pid, {E{"Apple", {}},
                                       E{"File", {E{.title = "New", .cmd_char = "n"},
                                                  E{.title = "Save As…", .cmd_char = "s",
                                                    .cmd_modifiers = 1}}},
                                       E{"View", {E{.title = "Next Tab", .cmd_glyph = 2,
                                                    .cmd_modifiers = 4}}}});
  pop_ups->show_shortcuts();
  sim::on_main([] {});
  std::shared_ptr<Panel> sheet;
  sim::on_main([&] { sheet = detail::_sheet_panel(); });
  ASSERT_TRUE(sheet);
  const auto drawn = keep("shortcuts-sheet", *sheet);
  EXPECT_TRUE(line_of(drawn, "TextEdit"));
  // The brand's name and the link's symbol read the same in both languages.
  auto left = misses.texts();
  std::erase_if(left, [](const std::string& t) { return t == "Orvessa" || t == "\U0001F517"; });
  EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, TextToolsGallery, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
