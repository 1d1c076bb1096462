#include "platform/pictures/picture_layout.h"

#include <gtest/gtest.h>

#include "platform/kit/app_driver.h"
#include "platform/kit/form_controls.h"
#include "platform/sim/sim_desktop.h"
#include "platform/system/test_sim_dir.h"

namespace platform::pictures {
namespace {

class PictureLayout : public SimDirTest {
 public:
  void SetUp() override {
    SimDirTest::SetUp();
    sim::reset_desktop();
    root = View::make({0, 0, 400, 300});
  }

  std::shared_ptr<TextField> label(const std::string& text, Rect frame,
                                   const std::shared_ptr<View>& in = nullptr) {
    auto made = TextField::label(text);
    made->set_frame(frame);
    (in ? in : root)->add_subview(made);
    return made;
  }

  std::vector<std::string> faults() {
    std::vector<std::string> found;
    sim::on_main([&] { found = layout_faults(draw_view(root, 1, Color{1, 1, 1, 1}).record); });
    return found;
  }

  std::shared_ptr<View> root;
};

TEST_F(PictureLayout, TextsSetApartOrOneUnderAnotherAreSound) {
  label("Monthly token cap, millions:", {10, 200, 300, 20});
  label("AI Commands", {10, 180, 300, 20});  // the next line, its leading touching
  auto button = Button::make({300, 100, 80, 24});
  button->title = "Save";
  root->add_subview(button);
  auto field = TextField::make({100, 60, 200, 24});
  field->placeholder_string = "API key";
  root->add_subview(field);
  label("API Key", {10, 63, 86, 20});
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

TEST_F(PictureLayout, TextOverTextOverAControlAndControlsOverEachOtherAreFaults) {
  struct Case {
    const char* name;
    std::function<void(PictureLayout&)> lay_out;
    const char* fault;
  };
  const Case cases[] = {
      {"two labels on one line",
       [](PictureLayout& t) {
         t.label("Monthly token cap, millions:", {10, 200, 300, 20});
         t.label("AI Commands", {10, 196, 300, 20});
       },
       "the text \"Monthly token cap, millions:\" is drawn over the text \"AI Commands\""},
      {"a heading across a field",
       [](PictureLayout& t) {
         auto field = TextField::make({100, 100, 200, 24});
         field->identifier = "key";
         t.root->add_subview(field);
         t.label("AI Commands", {150, 102, 200, 20});
       },
       "the text \"AI Commands\" is drawn over the NSTextField \"key\""},
      {"two buttons",
       [](PictureLayout& t) {
         auto a = Button::make({100, 100, 80, 24});
         auto b = Button::make({150, 100, 80, 24});
         a->identifier = "a";
         b->identifier = "b";
         t.root->add_subview(a);
         t.root->add_subview(b);
       },
       "the NSButton \"a\" and the NSButton \"b\" lie over each other"},
      {"a label cut short",
       [](PictureLayout& t) {
         auto cut = t.label("Characters and symbols", {10, 100, 60, 20});
         cut->truncates_tail = true;
       },
       "is cut short to fit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    root = View::make({0, 0, 400, 300});
    c.lay_out(*this);
    const auto found = faults();
    ASSERT_EQ(found.size(), 1u) << ::testing::PrintToString(found);
    EXPECT_NE(found[0].find(c.fault), std::string::npos) << found[0];
  }
}

TEST_F(PictureLayout, WhatAClipViewHidesAndWhatLiesWithinAControlAreNotOverlaps) {
  // A list scrolled so that its first row lies under the clip's edge, over the button below.
  auto scroll = ScrollView::make({10, 100, 300, 100});
  auto document = View::make({0, 0, 300, 200});
  label("Row scrolled away", {0, 180, 300, 20}, document);
  scroll->set_document_view(document);
  root->add_subview(scroll);
  auto below = Button::make({10, 200, 300, 100});
  below->title = "A button with its own title";
  root->add_subview(below);
  // A label inside a box that is a control's own.
  auto popup = PopUpButton::make({10, 20, 200, 26});
  root->add_subview(popup);
  label("Inside", {4, 4, 100, 18}, popup);
  EXPECT_TRUE(faults().empty()) << ::testing::PrintToString(faults());
}

}  // namespace
}  // namespace platform::pictures
