#include "ui/interface_language.h"

#include <gtest/gtest.h>

#include "core/settings.h"
#include "testing/fixtures/temp_home.h"

namespace ui {
namespace {

class InterfaceLanguage : public ::testing::TempHomeTest {};

TEST_F(InterfaceLanguage, HebrewOnlyWhenChosenAndKnown) {
  EXPECT_EQ(tr("Keep \u201C{}\u201D"), "Keep \u201C{}\u201D");
  core::save_config({{"language", "he"}});
  EXPECT_EQ(tr("Keep \u201C{}\u201D"), "\u05D4\u05E9\u05D0\u05E8 \u201C{}\u201D");
  EXPECT_EQ(tr("Quit Orvessa"), "\u05E6\u05D0 \u05DE-Orvessa");
  EXPECT_EQ(tr("No such text"), "No such text");
  core::save_config({{"language", "en"}});
  EXPECT_EQ(tr("Pause"), "Pause");
}

}  // namespace
}  // namespace ui
