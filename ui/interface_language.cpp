#include "ui/interface_language.h"

#include "base/text.h"
#include "core/settings.h"
#include "ui/hebrew.h"

namespace ui {
namespace {

bool hebrew_interface() { return core::settings()->value("language", "en") == "he"; }

}  // namespace

std::string tr(const std::string& text) {
  if (!hebrew_interface()) return text;
  auto hebrew = hebrew_text(text);
  return hebrew ? std::string(*hebrew) : text;
}

bool rtl() { return hebrew_interface(); }

namespace detail {

bool _is_hebrew(std::string_view text) {
  long hebrew = 0, latin = 0;
  for (char32_t c : base::text::to_u32(text)) {
    if (c >= 0x0590 && c <= 0x05FF) ++hebrew;
    else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z')) ++latin;
  }
  return hebrew > latin;
}

}  // namespace detail
}  // namespace ui
