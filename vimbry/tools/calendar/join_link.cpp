#include "vimbry/tools/calendar/join_link.h"

#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"

namespace vimbry::calendar {

namespace {

// An address with a scheme, or one on a meeting domain without it that does not continue a
// longer word, address or path.
const base::Regex& addresses() {
  static const base::Regex pattern = [] {
    std::string domains;
    for (std::string_view domain : meetingDomains) {
      if (!domains.empty()) domains += '|';
      domains += base::regex_escape(domain);
    }
    return base::Regex(R"re(https?://[^\s<>"']+|(?<![\w./@-])(?:[\w-]+\.)*(?:)re" + domains + R"re()/[^\s<>"']+)re",
                       base::re::IGNORECASE);
  }();
  return pattern;
}

bool onMeetingDomain(std::string_view host) {
  const std::string lowered = base::text::lower(host);
  for (std::string_view domain : meetingDomains) {
    if (lowered == domain || lowered.ends_with("." + std::string(domain))) return true;
  }
  return false;
}

std::optional<std::string> meetingAddressIn(std::string_view written) {
  const std::string text = base::text::replace_all(written, "&amp;", "&");
  for (const base::Match& found : addresses().find_all(text)) {
    std::string address = base::text::strip_chars(found.group(), ".,;:!?)>]}");
    if (!base::text::lower(address).starts_with("http")) address = "https://" + address;
    auto parts = base::url::parse(address);
    if (parts && !parts->host.empty() && onMeetingDomain(parts->host)) return address;
  }
  return std::nullopt;
}

bool holdsWhiteSpace(std::string_view text) {
  for (char32_t c : base::text::to_u32(text)) {
    if (base::text::is_space(c)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> meetingJoinURL(std::string_view location, std::string_view url, std::string_view notes) {
  for (std::string_view text : {location, url, notes}) {
    if (auto address = meetingAddressIn(text)) return address;
  }
  std::string own = base::text::strip(url);
  // Most events have no address of their own, and reading none must not open libcurl, which
  // parses addresses, with its two dozen libraries.
  if (own.empty()) return std::nullopt;
  auto parts = base::url::parse(own);
  if (parts && (parts->scheme == "https" || parts->scheme == "http") && !parts->host.empty() && !holdsWhiteSpace(own)) {
    return own;
  }
  return std::nullopt;
}

}  // namespace vimbry::calendar
