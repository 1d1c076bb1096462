#include "platform/pictures/window_picture.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/text.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/application.h"
#include "platform/kit/pickers.h"
#include "platform/kit/text_view.h"
#include "platform/sim/sim_desktop.h"
#include "platform/stores/bitmap.h"
#include "platform/system/test_sim_dir.h"

namespace platform::pictures {
namespace {

class WindowPictures : public SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    sim::reset_desktop();
  }

  // A plain 400 × 200 view holding one label.
  std::shared_ptr<View> with_label(const std::string& text, TextAlignment alignment,
                                   WritingDirection direction) {
    auto root = View::make({0, 0, 400, 200});
    auto label = TextField::label(text);
    label->set_frame({20, 100, 360, 24});
    label->alignment = alignment;
    label->base_writing_direction = direction;
    root->add_subview(label);
    return root;
  }

  Picture drawn(const std::shared_ptr<View>& view, int scale = 1) {
    Picture picture;
    sim::on_main([&] { picture = draw_view(view, scale, Color{1, 1, 1, 1}); });
    return picture;
  }
};

std::vector<double> x_of(const DrawnLine& line, const std::string& word) {
  const auto chars = base::text::to_u32(line.text);
  const auto wanted = base::text::to_u32(word);
  const auto at = std::u32string_view(chars).find(wanted);
  if (at == std::u32string_view::npos) return {};
  return {line.character_x.begin() + long(at), line.character_x.begin() + long(at + wanted.size())};
}

TEST_F(WindowPictures, AHebrewLineRunsRightToLeftWithLatinNamesInsideLeftToRight) {
  const std::string hebrew = "\u05E6\u05D0 \u05DE-Orvessa \u05E2\u05DB\u05E9\u05D9\u05D5";
  auto picture = drawn(with_label(hebrew, TextAlignment::Natural, WritingDirection::Natural));
  ASSERT_EQ(picture.record.lines.size(), 1u);
  const auto& line = picture.record.lines[0];
  EXPECT_EQ(line.text, hebrew);
  EXPECT_EQ(line.direction, WritingDirection::RightToLeft);
  EXPECT_GT(line.first_x(), line.last_x());
  const auto name = x_of(line, "Orvessa");
  ASSERT_EQ(name.size(), 7u);
  EXPECT_TRUE(std::is_sorted(name.begin(), name.end())) << "the name keeps its letters' order";
  // A natural alignment puts a right-to-left line at the right edge of its field.
  EXPECT_GT(line.box.x + line.box.width, 370);

  auto english =
      drawn(with_label("Quit Orvessa", TextAlignment::Natural, WritingDirection::Natural));
  ASSERT_EQ(english.record.lines.size(), 1u);
  EXPECT_EQ(english.record.lines[0].direction, WritingDirection::LeftToRight);
  EXPECT_LT(english.record.lines[0].first_x(), english.record.lines[0].last_x());
  EXPECT_LT(english.record.lines[0].box.x, 30);
}

TEST_F(WindowPictures, TheWindowsSymbolsAreDrawnAsTheirGlyphs) {
  auto root = View::make({0, 0, 200, 100});
  auto button_with = [&](const std::string& symbol, double x) {
    auto b = Button::make({x, 30, 32, 32});
    b->bordered = false;
    b->image = Image::symbol(symbol, 20);
    root->add_subview(b);
  };
  button_with("arrow.up.circle.fill", 10);
  button_with("plus", 50);
  button_with("sidebar.left", 90);
  button_with("no.such.symbol", 130);
  const auto picture = drawn(root);
  std::vector<std::string> glyphs;
  for (const auto& symbol : picture.record.symbols) glyphs.push_back(symbol.glyph);
  EXPECT_EQ(glyphs, (std::vector<std::string>{"\u2191", "+", "\u25E7"}));
  EXPECT_EQ(picture.record.symbols[1].box.x, 50 + 6);  // centred in the button's image square
  EXPECT_TRUE(picture.record.lines.empty()) << "a symbol is no text of the window";
}

TEST_F(WindowPictures, EmojiAreDrawnInColour) {
  auto root = View::make({0, 0, 120, 60});
  auto label = TextField::label("\U0001F44D");
  label->set_frame({10, 10, 100, 40});
  label->font = Font{28};
  root->add_subview(label);
  const auto file = dir / "emoji.png";
  base::files::write_atomic(file, drawn(root, 2).png, 0600);
  const auto bitmap = decode(file);
  ASSERT_TRUE(bitmap);
  int coloured = 0;
  for (std::size_t i = 0; i + 2 < bitmap->rgb.size(); i += 3) {
    const int r = bitmap->rgb[i], g = bitmap->rgb[i + 1], b = bitmap->rgb[i + 2];
    if (std::max({r, g, b}) - std::min({r, g, b}) > 60) ++coloured;
  }
  EXPECT_GT(coloured, 200) << "a thumbs-up in the emoji font's colours, not a grey outline";
}

TEST_F(WindowPictures, ASwitchShowsItsStateByItsKnobWithoutWords) {
  for (bool on : {false, true}) {
    auto root = View::make({0, 0, 200, 100});
    auto toggle = Switch::make({20, 40, 40, 24});
    toggle->set_on(on);
    root->add_subview(toggle);
    auto picture = drawn(root);
    // The title names the state for the terminal screen only, in English whatever the
    // interface's language.
    EXPECT_TRUE(picture.record.lines.empty()) << picture.record.lines[0].text;
    EXPECT_EQ(toggle->title, on ? "on" : "off");
  }
}

TEST_F(WindowPictures, AFieldsOwnDirectionAndAlignmentPlaceItsText) {
  struct Case {
    const char* name;
    TextAlignment alignment;
    WritingDirection direction;
    bool at_right;
    WritingDirection drawn;
  } cases[] = {
      {"right aligned English", TextAlignment::Right, WritingDirection::LeftToRight, true,
       WritingDirection::LeftToRight},
      {"left aligned Hebrew order", TextAlignment::Left, WritingDirection::RightToLeft, false,
       WritingDirection::RightToLeft},
      {"centred", TextAlignment::Center, WritingDirection::Natural, false,
       WritingDirection::LeftToRight},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto picture = drawn(with_label("Keys \u2318C", c.alignment, c.direction));
    ASSERT_EQ(picture.record.lines.size(), 1u);
    const auto& box = picture.record.lines[0].box;
    EXPECT_EQ(picture.record.lines[0].direction, c.drawn);
    if (c.alignment == TextAlignment::Center)
      EXPECT_NEAR(box.x + box.width / 2, 200, 1);
    else if (c.at_right)
      EXPECT_NEAR(box.x + box.width, 378, 1);
    else
      EXPECT_NEAR(box.x, 22, 1);
  }
}

TEST_F(WindowPictures, TheRecordGivesEveryShownViewInWindowCoordinates) {
  auto root = View::make({0, 0, 300, 200});
  auto card = View::make({10, 20, 200, 100});
  card->wants_layer = true;
  card->layer.background = Color{0.2, 0.2, 0.3, 1};
  card->layer.corner_radius = 8;
  auto button = Button::make({30, 40, 80, 24});
  button->title = "OK";
  card->add_subview(button);
  auto hidden = ImageView::make({0, 0, 10, 10});
  hidden->hidden = true;
  card->add_subview(hidden);
  root->add_subview(card);
  auto picture = drawn(root);
  ASSERT_EQ(picture.record.views.size(), 3u);
  EXPECT_EQ(picture.record.views[1].frame, (Rect{10, 20, 200, 100}));
  EXPECT_EQ(picture.record.views[2].class_name, "NSButton");
  EXPECT_EQ(picture.record.views[2].frame, (Rect{40, 60, 80, 24}));
  ASSERT_EQ(picture.record.lines.size(), 1u);
  EXPECT_NEAR(picture.record.lines[0].box.x + picture.record.lines[0].box.width / 2, 80, 1);
  EXPECT_GE(picture.record.lines[0].box.y, 60);
  EXPECT_LE(picture.record.lines[0].box.y + picture.record.lines[0].box.height, 84);
}

TEST_F(WindowPictures, OneTreeGivesTheSameBytesEveryTimeAndTwiceThePixelsAt2x) {
  auto root = with_label("\u05E9\u05DC\u05D5\u05DD Orvessa", TextAlignment::Natural,
                         WritingDirection::Natural);
  root->wants_layer = true;
  root->layer.sublayers.push_back({{0, 100, 400, 100}, {0, 0, 0, 0}, {0.3, 0.3, 0.9, 0.3}});
  root->layer.shadow = Shadow{0.5, 10, {0, -4}, {0, 0, 1, 1}};
  auto spinner = ProgressIndicator::make({10, 10, 20, 20});
  root->add_subview(spinner);
  auto once = drawn(root), again = drawn(root);
  EXPECT_EQ(once.png, again.png);
  EXPECT_EQ(once.png.substr(1, 3), "PNG");
  EXPECT_EQ(once.pixels_wide, 400);
  auto twice = drawn(root, 2);
  EXPECT_EQ(twice.pixels_wide, 800);
  EXPECT_EQ(twice.pixels_high, 400);
  EXPECT_EQ(twice.png, drawn(root, 2).png);
  EXPECT_NE(twice.png, once.png);
}

TEST_F(WindowPictures, EachParagraphOfATextViewTakesItsOwnDirection) {
  std::shared_ptr<TextView> tv;
  sim::on_main([&] {
    tv = TextView::make();
    tv->set_frame({0, 0, 400, 300});
    ParagraphStyle right;
    right.base_writing_direction = WritingDirection::RightToLeft;
    TextAttributes rtl;
    rtl.paragraph_style = right;
    AttributedString s("First an English paragraph\n");
    s.append("\u05D5\u05D0\u05D6 \u05E4\u05E1\u05E7\u05D4 \u05D1\u05E2\u05D1\u05E8\u05D9\u05EA\n",
             rtl);
    // A table of two cells with borders, in one row.
    auto table = std::make_shared<TextTable>();
    table->columns = 2;
    for (long column = 0; column < 2; ++column) {
      auto block = std::make_shared<TextBlock>();
      block->table = table;
      block->column = column;
      block->border = {1, 1, 1, 1};
      block->padding = {2, 4, 2, 4};
      ParagraphStyle cell;
      cell.text_blocks = {block};
      TextAttributes in_cell;
      in_cell.paragraph_style = cell;
      s.append(column == 0 ? "left cell\n" : "right cell\n", in_cell);
    }
    s.append("after", TextAttributes{});
    tv->set_attributed_string(s);
  });
  auto picture = drawn(tv);
  ASSERT_EQ(picture.record.lines.size(), 5u);
  const auto& lines = picture.record.lines;
  EXPECT_EQ(lines[0].direction, WritingDirection::LeftToRight);
  EXPECT_EQ(lines[1].direction, WritingDirection::RightToLeft);
  EXPECT_GT(lines[1].first_x(), lines[1].last_x());
  EXPECT_GT(lines[1].box.x + lines[1].box.width, 390);
  EXPECT_LT(lines[1].box.y, lines[0].box.y);  // further down
  // The two cells share a row: one height, side by side.
  EXPECT_EQ(lines[2].text, "left cell");
  EXPECT_EQ(lines[3].text, "right cell");
  EXPECT_DOUBLE_EQ(lines[2].box.y, lines[3].box.y);
  EXPECT_LT(lines[2].box.x, 200);
  EXPECT_GE(lines[3].box.x, 200);
  EXPECT_LT(lines[4].box.y, lines[2].box.y);
}

TEST_F(WindowPictures, AViewKindOfAWindowDrawsWithItsOwnDrawing) {
  set_view_drawing("Tick", [](const View& v, Canvas& canvas) {
    canvas.fill_rect({0, 0, v.frame().width, v.frame().height}, {1, 0, 0, 1});
  });
  class Tick : public View {
   public:
    std::string class_name() const override { return "Tick"; }
  };
  auto root = View::make({0, 0, 20, 20});
  auto tick = std::make_shared<Tick>();
  tick->set_frame({0, 0, 10, 10});
  root->add_subview(tick);
  auto with_tick = drawn(root);
  tick->hidden = true;
  EXPECT_NE(drawn(root).png, with_tick.png);
}

TEST_F(WindowPictures, EachShownWindowIsWrittenIntoTheFolder) {
  const auto folder = dir / "pictures";
  std::vector<std::filesystem::path> paths;
  sim::on_main([&] {
    auto w = Window::make(Rect{100, 100, 300, 200}, StyleTitled);
    w->identifier = "Chat Window";
    w->content_view()->add_subview(TextField::label("Hello"));
    w->make_key_and_order_front();
    auto unseen = Window::make(Rect{0, 0, 100, 100}, StyleTitled);
    unseen->identifier = "never shown";
    paths = write_window_pictures(folder);
  });
  ASSERT_EQ(paths.size(), 1u);
  EXPECT_EQ(paths[0].filename(), "1-chat-window.png");
  const std::string png = base::files::read(paths[0]).value_or("");
  EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
}  // namespace platform::pictures
