#include "ui/picture_text.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <mutex>

#include "base/files.h"
#include "base/log.h"
#include "build_paths.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "mac/test_desktop.h"
#include "platform/desktop/screen_capture.h"
#include "platform/kit/application.h"
#include "platform/kit/image.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using testing::FakeVendor;
using testing::VendorReply;

fs::path picture(const std::string& name) {
  return fs::path(ORVESSA_SOURCE_DIR) / "testing" / "pictures" / name;
}

class PictureText : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::application::sim::reset_application();
    platform::sim::set_screen_capture_access(true);
    start_main_thread();
  }
  void TearDown() override {
    core::drop_caches();
    DesktopTest::TearDown();
  }
  void use_vendor(const std::string& vendor_name, const std::string& url) {
    core::save_config({{"vendor", vendor_name}, {"url", url}});
    mac::save_api_key("sk-test");
  }
  // What the user drags over next in the screen grab; none: they press Esc.
  void select_on_screen(const std::optional<fs::path>& selected) {
    base::files::make_dirs(platform::sim_dir());
    if (selected) fs::copy_file(*selected, platform::sim_dir() / "screen_selection.png",
                                fs::copy_options::overwrite_existing);
    else fs::remove(platform::sim_dir() / "screen_selection.png");
  }
};

bool has_hebrew(const std::string& text) { return text.find("\xd7") != std::string::npos; }

TEST_F(PictureText, TheSystemReadsTheEnglishLinesOfAPictureOnly) {
  EXPECT_EQ(_image_text(picture("receipt.png")), "CORNER BAKERY\nEspresso 12.00\nTOTAL 12.00");
  const std::string sign = _image_text(picture("sign.png"));
  EXPECT_TRUE(sign.starts_with("OPEN DAILY\n")) << sign;
  EXPECT_TRUE(sign.ends_with("\nCLOSED SATURDAY")) << sign;
  EXPECT_FALSE(has_hebrew(sign));
  EXPECT_EQ(_image_text(picture("missing.png")), "");
}

TEST_F(PictureText, ACloudVendorWithAnAddressAndAKeyReadsThePictureAndFailsOverToTheSystem) {
  FakeVendor vendor;
  vendor.reply(VendorReply::json(testing::anthropic::message("OPEN DAILY\nפתוח כל יום\nCLOSED SATURDAY")));
  use_vendor("anthropic", vendor.url("/v1/messages"));
  EXPECT_EQ(_read_image(picture("sign.png")), "OPEN DAILY\nפתוח כל יום\nCLOSED SATURDAY");
  const auto sent = vendor.last().json();
  EXPECT_EQ(sent["messages"][0]["content"][0]["type"], "image");
  EXPECT_NE(sent.dump().find("Transcribe all the text in this picture"), std::string::npos);

  vendor.reply(VendorReply::error(400, "no pictures here"));
  std::string logged;
  base::log::set_sink([&logged](std::string_view line) { logged = line; });
  EXPECT_EQ(_read_image(picture("receipt.png")), "CORNER BAKERY\nEspresso 12.00\nTOTAL 12.00");
  base::log::set_sink({});
  EXPECT_TRUE(logged.starts_with("Image text by the model failed: ")) << logged;

  const auto asked = vendor.requests().size();
  use_vendor("apple", vendor.url("/v1/messages"));
  EXPECT_FALSE(has_hebrew(_read_image(picture("sign.png")))) << "the on-device vendor uses the system";
  EXPECT_EQ(vendor.requests().size(), asked);
}

TEST_F(PictureText, AGrabGivesTheTextFoundBeepsOnABlankAreaAndDoesNothingOnEsc) {
  std::mutex found_mu;
  std::vector<std::string> found;
  auto take = [&](const std::string& text) {
    std::lock_guard lock(found_mu);
    found.push_back(text);
  };
  const fs::path grab = platform::temporary_directory() / ("kelbrin-grab-" + std::to_string(getpid()) + ".png");

  select_on_screen(picture("receipt.png"));
  grab_text(take);
  ASSERT_TRUE(::testing::eventually([&] {
    std::lock_guard lock(found_mu);
    return !found.empty();
  }));
  EXPECT_EQ(found[0], "CORNER BAKERY\nEspresso 12.00\nTOTAL 12.00");
  EXPECT_EQ(platform::sim::program_runs("screencapture").back(),
            (std::vector<std::string>{"-i", "-x", grab.string()}));
  EXPECT_TRUE(::testing::eventually([&] { return !fs::exists(grab); }));

  select_on_screen(std::nullopt);
  const auto runs = platform::sim::program_runs("screencapture").size();
  grab_text(take);
  ASSERT_TRUE(::testing::eventually([&] { return platform::sim::program_runs("screencapture").size() > runs; }));

  const fs::path blank = platform::sim_dir() / "blank.png";
  base::files::write_atomic(blank, platform::Bitmap(40, 20).png());
  select_on_screen(blank);
  grab_text(take);
  ASSERT_TRUE(::testing::eventually([] { return platform::application::sim::beeps() == 1; }));
  std::lock_guard lock(found_mu);
  EXPECT_EQ(found.size(), 1u) << "neither Esc nor a blank area gave text";
}

TEST_F(PictureText, WithoutScreenRecordingAGrabOnlyAsksForIt) {
  platform::sim::set_screen_capture_access(false);
  grab_text([](const std::string&) { ADD_FAILURE() << "no text without the permission"; });
  EXPECT_EQ(platform::sim::screen_capture_requests(), 1);
  EXPECT_TRUE(platform::sim::program_runs("screencapture").empty());
}

}  // namespace
}  // namespace ui
