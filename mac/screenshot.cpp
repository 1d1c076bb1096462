#include "mac/screenshot.h"

#include <algorithm>
#include <cmath>

#include "mac/dispatch.h"
#include "mac/interface.h"
#include "platform/desktop/screen_capture.h"
#include "platform/kit/window_server.h"

namespace mac {

constexpr double CONVERT_WAIT = 5.0;  // seconds the main thread has to make the PNG

std::optional<std::string> look_at_screen() {
  if (!platform::preflight_screen_capture_access()) return std::nullopt;
  // Both calls may still run after a wait given up: they hold what they use.
  auto chat = _main_sync([] { return interface().chat_window_number(); });
  std::shared_ptr<const platform::Image> picture = platform::window_server::capture(chat);
  if (!picture) return std::nullopt;
  auto png = _main_sync([picture] { return _png(*picture); }, CONVERT_WAIT);
  if (!png || png->empty()) return std::nullopt;
  return png;
}

std::string _png(const platform::Image& image, int cap) {
  double w = image.size.width, h = image.size.height;
  double scale = std::min(1.0, double(cap) / std::max({w, h, 1.0}));
  int width = std::max(1, int(std::floor(w * scale)));
  int height = std::max(1, int(std::floor(h * scale)));
  platform::Bitmap bitmap(width, height);
  bitmap.draw(image);
  return bitmap.png();
}

}  // namespace mac
