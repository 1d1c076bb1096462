#include "ui/hebrew.h"

#include <unordered_map>

namespace ui {

std::optional<std::string_view> hebrew_text(std::string_view english) {
  static const auto* table = new std::unordered_map<std::string_view, std::string_view>{
      {"Keep \u201C{}\u201D", "\u05D4\u05E9\u05D0\u05E8 \u201C{}\u201D"},  // השאר “{}”
      {"Pause", "\u05D4\u05E9\u05D4\u05D9\u05D4"},                               // השהיה
      {"Resume", "\u05D7\u05D9\u05D3\u05D5\u05E9"},                              // חידוש
      {"Quit Orvessa", "\u05E6\u05D0 \u05DE-Orvessa"},                           // צא מ-Orvessa
  };
  auto it = table->find(english);
  if (it == table->end()) return std::nullopt;
  return it->second;
}

}  // namespace ui
