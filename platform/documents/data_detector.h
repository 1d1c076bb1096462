#pragma once
// Foundation's data detector (NSDataDetector) for phone numbers, links, street addresses and
// dates, as the clipboard's clip actions use it. The simulated Mac finds:
// - phone numbers with libphonenumber, as dialled in the region of sim_dir()/locale.json's
//   "region" (a two-letter code), Israel when it names none;
// - links: web addresses (a scheme and "://", or "www." and a dot) and e-mail addresses, the
//   latter as "mailto:" links;
// - street addresses in English ("221 Baker Street", "Dizengoff 50, Tel Aviv") and Hebrew
//   ("רחוב הרצל 12", "הרצל 12, תל אביב"): a house number beside street words, with a street
//   word (Street, Ave, רחוב, שדרות...) or a city after a comma;
// - dates and times in English and Hebrew: "2026-12-18", "18/12/2026" (day first), "18 December
//   2026", "December 18", "18 בדצמבר", "today", "tomorrow", "היום", "מחר", each optionally with
//   a time ("14:30", "2:30 pm", "at 5pm", "בשעה 14:00"), or a time alone (today at it).
#include <optional>
#include <string>
#include <vector>

#include "platform/kit/styled_text.h"

namespace platform {

enum class CheckingType { phone_number, link, address, date };

struct TextCheckingResult {
  CheckingType type;
  NSRange range;             // in UTF-16 units of the text
  std::string phone_number;  // phoneNumber: the number as written
  std::string url;           // URL: the link's address ("mailto:..." for an e-mail address)
  double date = 0;           // date: epoch seconds, local time
};

class DataDetector {
 public:
  // dataDetectorWithTypes:error: for these types.
  explicit DataDetector(std::vector<CheckingType> types);
  // matchesInString:options:range: over the whole text, in the order they stand.
  std::vector<TextCheckingResult> matches(const std::string& text) const;
  // firstMatchInString:options:range:.
  std::optional<TextCheckingResult> first_match(const std::string& text) const;

 private:
  std::vector<CheckingType> types_;
};

}  // namespace platform
