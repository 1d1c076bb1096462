#include "ui/hebrew.h"

#include <unordered_map>

namespace ui {

std::optional<std::string_view> hebrew_text(std::string_view english) {
  static const auto* table = new std::unordered_map<std::string_view, std::string_view>{
      {"Keep \u201C{}\u201D", "\u05D4\u05E9\u05D0\u05E8 \u201C{}\u201D"},  // השאר “{}”
      {"Pause", "\u05D4\u05E9\u05D4\u05D9\u05D4"},                               // השהיה
      {"Resume", "\u05D7\u05D9\u05D3\u05D5\u05E9"},                              // חידוש
      {"Quit Orvessa", "\u05E6\u05D0 \u05DE-Orvessa"},                           // צא מ-Orvessa
      {"Version {}", "\u05D2\u05E8\u05E1\u05D4 {}"},                            // גרסה {}
      {"Message Orva\u2026",
       "\u05D4\u05D5\u05D3\u05E2\u05D4 \u05DC\u05D0\u05D5\u05E8\u05D1\u05D4\u2026"},  // הודעה לאורבה…
      {"Type here\u2026", "\u05D4\u05E7\u05DC\u05D9\u05D3\u05D5 \u05DB\u05D0\u05DF\u2026"},  // הקלידו כאן…
  };
  auto it = table->find(english);
  if (it == table->end()) return std::nullopt;
  return it->second;
}

}  // namespace ui
