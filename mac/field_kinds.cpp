#include "mac/field_kinds.h"

#include "base/regex.h"
#include "base/text.h"

namespace mac::detail {
namespace {

bool contains_any(std::string_view text, std::initializer_list<std::string_view> words) {
  for (auto w : words)
    if (text.find(w) != std::string_view::npos) return true;
  return false;
}

const base::Regex& message_words() {
  static const base::Regex re(R"re(\b(?:message|reply|chat)|imessage|^\s*aa\s*$)re",
                              base::re::IGNORECASE);
  return re;
}

const base::Regex& name_words() {
  static const base::Regex re(
      R"re(\b(?:recipients?|attendees?|invitees?|guests?|people|members?|participants?)\b)re"
      R"re(|\b(?:to|with)\s*:)re"
      R"re(|\b(?:search|find|select|add|invite)\s+(?:for\s+)?(?:a\s+)?(?:person|name|user)\b)re"
      R"re(|\b(?:direct message|start a conversation|jump to)\b)re"
      R"re(|(?:recipient|attendee|invitee|guest|people|member|dm)[_-](?:search|input|picker))re",
      base::re::IGNORECASE);
  return re;
}

}  // namespace

bool _search_label(std::string_view role, std::string_view subrole, std::string_view label) {
  if (subrole == "AXSearchField" || role == "AXComboBox") return true;
  return contains_any(base::text::lower(label), {"search", "address", "חיפוש", "חפש"});
}

bool _message_label(std::string_view label) {
  if (message_words().contains(label)) return true;
  return contains_any(label, {"הודעה", "תגובה", "השב"});
}

bool _names_labels(std::string_view role, std::string_view subrole,
                   const std::vector<std::string>& labels) {
  if (role == "AXComboBox" || subrole == "AXSearchField" || subrole == "AXTokenField") return true;
  for (const auto& label : labels) {
    std::string word = base::text::lower(base::text::strip(label));
    if (!word.empty() && word.back() == ':')
      word = base::text::strip(word.substr(0, word.size() - 1));
    if (word == "to" || word == "with" || word == "אל" || word == "ל") return true;
  }
  std::string joined = base::text::lower(base::text::join(labels, " "));
  if (name_words().contains(joined)) return true;
  return contains_any(joined,
                      {"אורחים", "משתתפים", "נמענים", "אנשים", "הוספת אורח", "חיפוש אנשים"});
}

bool _slack_host(std::string_view host) {
  std::string h = base::text::lower(host);
  const std::string_view domain = "app.slack.com";
  return h == domain || (h.size() > domain.size() && h.ends_with(domain) &&
                         h[h.size() - domain.size() - 1] == '.');
}

bool _calendar_host(std::string_view host) {
  return base::text::lower(host) == "calendar.google.com";
}

}  // namespace mac::detail
