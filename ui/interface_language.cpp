#include "ui/interface_language.h"

#include "core/settings.h"
#include "ui/hebrew.h"

namespace ui {

std::string tr(const std::string& text) {
  auto s = core::settings();
  if (s->value("language", "en") != "he") return text;
  auto hebrew = hebrew_text(text);
  return hebrew ? std::string(*hebrew) : text;
}

}  // namespace ui
