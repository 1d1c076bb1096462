#include "ui/picture_text.h"

#include <unistd.h>

#include <thread>

#include "agent/gateway.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/assist_prompts.h"
#include "core/settings.h"
#include "mac/api_key.h"
#include "mac/dispatch.h"
#include "platform/desktop/screen_capture.h"
#include "platform/kit/application.h"
#include "platform/stores/bitmap.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"
#include "platform/vision/text_recognition.h"

namespace ui {
namespace {

namespace fs = std::filesystem;

// The picture files of this process, in the user's own temporary folder: a shared folder
// could hold a file of that name that another user put there first.
fs::path own_picture(std::string_view kind) {
  return platform::temporary_directory() / ("kelbrin-" + std::string(kind) + "-" +
                                            std::to_string(getpid()) + ".png");
}

}  // namespace

std::string _image_text(const fs::path& picture) {
  // The system's recogniser at its accurate level with language correction; the simulated
  // Mac's has one level.
  const auto bitmap = platform::decode(picture);
  if (!bitmap) return "";
  return base::text::join(platform::vision::recognizeText(*bitmap), "\n");
}

std::string _read_image(const fs::path& picture) {
  const base::Json config = core::load_config();
  const std::string key = mac::load_api_key();
  const std::string url = config.value("url", "");
  if (config.value("vendor", "") != "apple" && !base::text::strip(url).empty() && !key.empty()) {
    try {
      const auto bytes = base::files::read(picture);
      if (!bytes) throw std::runtime_error("The picture cannot be read");
      agent::ReviseOptions options;
      options.prompt = std::string(core::IMAGE_TEXT_PROMPT);
      options.png = {*bytes};
      return agent::revise("", config, key, std::move(options));
    } catch (const std::exception& e) {
      base::log::line(std::string("Image text by the model failed: ") + e.what());
    }
  }
  return _image_text(picture);
}

void _warm_vision() {
  std::thread([] {
    try {
      const fs::path picture = own_picture("warm");
      fs::remove(picture);
      platform::RgbBitmap blank;
      blank.width = blank.height = WARM_PICTURE_SIDE;
      blank.rgb.assign(std::size_t(WARM_PICTURE_SIDE * WARM_PICTURE_SIDE * 3), 0);
      const auto png = platform::png_representation(blank);
      if (!png) throw std::runtime_error("The blank picture cannot be made");
      base::files::write_atomic(picture, *png);
      _image_text(picture);
      fs::remove(picture);
    } catch (const std::exception& e) {
      base::log::line(std::string("Vision warm-up failed: ") + e.what());
    }
  }).detach();
}

void grab_text(std::function<void(const std::string&)> found) {
  if (!platform::preflight_screen_capture_access()) {
    platform::request_screen_capture_access();
    return;
  }
  std::thread([found = std::move(found)] {
    fs::path picture;
    try {
      picture = own_picture("grab");
      fs::remove(picture);
      platform::run_program("/usr/sbin/screencapture", {"-i", "-x", picture.string()});
      if (!fs::exists(picture)) return;  // the user pressed Esc
      std::string text;
      try {
        text = _read_image(picture);
      } catch (const std::exception& e) {
        base::log::failed("Reading the screen's text failed", e);
      }
      fs::remove(picture);
      if (base::text::strip(text).empty()) {
        mac::_on_main(platform::application::beep);
        return;
      }
      found(text);
    } catch (const std::exception& e) {
      if (!picture.empty()) fs::remove(picture);
      base::log::failed("Grabbing the screen's text failed", e);
    }
  }).detach();
}

}  // namespace ui
