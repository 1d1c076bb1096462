// The clipboard window drawn in English and in Hebrew into pictures/ of the build folder, for a
// person to look at, with the checks that hold for its pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "build_paths.h"
#include "core/settings.h"
#include "mac/test_desktop.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/image.h"
#include "platform/pictures/window_picture.h"
#include "testing/gallery.h"
#include "ui/clipboard_store.h"
#include "ui/clipboard_window.h"
#include "ui/interface_language.h"

namespace ui {
namespace {

using namespace platform;
using base::Json;
namespace fs = std::filesystem;

class ClipboardGallery : public mac::testing::DesktopTest,
                         public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    core::save_config({{"language", GetParam()}, {"clipboard_paste", false}});
    _forget_clips();
    start_main_thread();
  }
  void TearDown() override {
    sim::on_main([] {
      if (_clip_panel) _clip_panel->close();
      _clip_panel.reset();
    });
    _forget_clips();
    DesktopTest::TearDown();
    core::save_config({{"language", "en"}});
  }
};

TEST_P(ClipboardGallery, SearchingALongHistoryShowsEveryMatchFromTheTop) {
  Json history = Json::array();
  for (int i = 0; i < 40; ++i)
    history.push_back({{"text", (i % 10 == 3 ? "invoice " : "note ") + std::to_string(i)}});
  sim::on_main([&] {
    _load_clips() = Json{{"pinned", Json::array()}, {"history", history}};
    _save_clips();
  });
  show_clipboard();
  pictures::Picture picture;
  sim::on_main([&] {
    ASSERT_TRUE(_clip_panel);
    _clip_panel->select(39);  // the list scrolled down its whole length first
    _clip_panel->search->set_string_value("invoice");
    _clip_panel->filter();
    picture = pictures::draw_window(*_clip_panel->panel, 2);
  });
  ::testing::add_to_gallery(std::string("clipboard-searching-") + GetParam() + ".png", picture);
  std::vector<std::string> shown;
  for (const auto& line : picture.record.lines)
    if (line.text.starts_with("invoice ") && line.visible.height > 0) shown.push_back(line.text);
  EXPECT_EQ(shown, (std::vector<std::string>{"invoice 3", "invoice 13", "invoice 23", "invoice 33"}));
}

TEST_P(ClipboardGallery, TheWindowRunsTheInterfacesWayWithAnIconForWhatEachClipIs) {
  TrMisses misses;
  base::files::make_private_dir(CLIPBOARD_IMAGES());
  const std::string image = keep_by_content(CLIPBOARD_IMAGES(), Bitmap(120, 60).png(), ".png");
  sim::on_main([&] {
    _load_clips() = Json{{"pinned", {{{"text", "Dana Levi"}}}},
                         {"history",
                          {{{"text", "050-123-4567"}},
                           {{"text", "\u05e8\u05d7\u05d5\u05d1 \u05d4\u05e8\u05e6\u05dc 12, \u05ea\u05dc \u05d0\u05d1\u05d9\u05d1"}},
                           {{"text", "#3366ff"}},
                           {{"image", image}, {"size", {120, 60}}}}}};
    _save_clips();
  });
  show_clipboard();
  std::shared_ptr<Panel> panel;
  sim::on_main([&] { panel = _clip_panel->panel; });
  ASSERT_TRUE(panel);
  pictures::Picture picture;
  sim::on_main([&] { picture = pictures::draw_window(*panel, 2); });
  ::testing::add_to_gallery(std::string("clipboard-window-") + GetParam() + ".png", picture);
  EXPECT_EQ(picture.pixels_wide, 1200);
  auto shown = [&](const std::string& text) -> const pictures::DrawnLine* {
    for (const auto& line : picture.record.lines)
      if (line.text == text) return &line;
    return nullptr;
  };
  for (const char* icon : {"\U0001f4cc", "\U0001f4de", "\U0001f4cd", "\u25cf", "\U0001f5bc"})
    EXPECT_TRUE(shown(icon)) << icon;
  const auto* history = shown(tr("History"));
  ASSERT_TRUE(history);
  if (rtl())
    EXPECT_GT(history->box.x, 300) << "the first tab at the leading edge";
  else
    EXPECT_LT(history->box.x, 300);
  // The search glyph and the pin read the same in both languages.
  auto left = misses.texts();
  std::erase_if(left, [](const std::string& t) { return t == "\u2315" || t == "\U0001f4cc"; });
  EXPECT_EQ(left, std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, ClipboardGallery, ::testing::Values("en", "he"));

}  // namespace
}  // namespace ui
