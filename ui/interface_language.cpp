#include "ui/interface_language.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "base/text.h"
#include "core/settings.h"
#include "ui/hebrew.h"

namespace ui {
namespace {

bool hebrew_interface() { return core::settings()->value("language", "en") == "he"; }

struct Recorders {
  std::mutex mu;
  std::map<const TrMisses*, std::vector<std::string>> missed;
};

Recorders& recorders() {
  static auto* r = new Recorders;
  return *r;
}

void record_miss(const std::string& text) {
  auto& r = recorders();
  std::lock_guard lock(r.mu);
  for (auto& [recorder, texts] : r.missed) texts.push_back(text);
}

}  // namespace

std::string tr(const std::string& text) {
  if (!hebrew_interface()) return text;
  auto hebrew = hebrew_text(text);
  if (!hebrew) {
    record_miss(text);
    return text;
  }
  return std::string(*hebrew);
}

TrMisses::TrMisses() {
  auto& r = recorders();
  std::lock_guard lock(r.mu);
  r.missed[this];
}

TrMisses::~TrMisses() {
  auto& r = recorders();
  std::lock_guard lock(r.mu);
  r.missed.erase(this);
}

std::vector<std::string> TrMisses::texts() const {
  auto& r = recorders();
  std::lock_guard lock(r.mu);
  return r.missed.at(this);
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
