#include "mac/interface.h"

#include "core/settings.h"
#include "mac/backend.h"
#include "platform/kit/image.h"

namespace mac {

bool Interface::rtl() {
  auto s = core::settings();
  return s->contains("language") && (*s)["language"] == "he";
}

std::shared_ptr<platform::Image> Interface::mark_icon(double size) {
  return platform::Image::symbol("app", size);
}

Interface& interface() { return load_backend()->interface(); }

std::string tr(const std::string& text) { return interface().tr(text); }

}  // namespace mac
