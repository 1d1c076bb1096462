#include "core/clip_classifiers.h"

#include "base/regex.h"
#include "base/text.h"

namespace core {
namespace {

bool truthy(const base::Json& value) {
  if (value.is_null()) return false;
  if (value.is_string()) return !value.get_ref<const std::string&>().empty();
  if (value.is_boolean()) return value.get<bool>();
  if (value.is_number()) return value.get<double>() != 0;
  return !value.empty();
}

std::string digits_only(std::string_view text) {
  static const base::Regex kNonDigit(R"re(\D)re");
  return kNonDigit.sub(text, "");
}

}  // namespace

std::string clip_kind(const base::Json& entry) {
  static const base::Regex kLink(R"re((?:https?://|www\.)\S+)re");
  if (!entry.is_object()) return "text";
  if (entry.contains("image") && truthy(entry["image"])) return "image";
  if (!entry.contains("text") || !entry["text"].is_string()) return "text";
  const std::string text = base::text::strip(entry["text"].get_ref<const std::string&>());
  return kLink.fullmatch(text) ? "link" : "text";
}

bool tracking_number(std::string_view text) {
  static const base::Regex _TRACKING(R"re(\s*(?:[A-Z]{2}\d{9}[A-Z]{2}|1Z[0-9A-Z]{16})\s*)re");
  return _TRACKING.fullmatch(text).has_value();
}

std::string whatsapp_number(std::string_view phone) {
  std::string digits = digits_only(phone);
  if (base::text::lstrip(phone).rfind("+", 0) == 0) return digits;
  if (digits.rfind("00", 0) == 0) return digits.substr(2);
  if (digits.rfind("0", 0) == 0) return "972" + digits.substr(1);
  return digits;
}

std::optional<std::string> hex_rgb(std::string_view text) {
  static const base::Regex kHex(R"re(#?([0-9a-fA-F]{6}|[0-9a-fA-F]{3}))re");
  static const base::Regex kLetter(R"re([a-fA-F])re");
  std::string s = base::text::strip(text);
  auto m = kHex.fullmatch(s);
  if (!m || (s[0] != '#' && !kLetter.contains(s))) return std::nullopt;
  std::string hex = m->group(1);
  if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
  auto component = [&](std::size_t i) { return std::to_string(std::stoi(hex.substr(i, 2), nullptr, 16)); };
  return "rgb(" + component(0) + ", " + component(2) + ", " + component(4) + ")";
}

std::optional<std::string> sign_in_code(std::string_view text) {
  static const base::Regex _CODE_WORDS(R"re((?i)code|passcode|otp|password|verif|one.time|קוד|סיסמ|אימות)re");
  static const base::Regex _CODE(
      R"re((?<![\d/.,:$₪€£])(?<!\d-)(\d{3}[- ]\d{3}|\d{4,8})(?![\d/%$₪€£]|[-.,:]\d))re");
  if (!_CODE_WORDS.contains(text)) return std::nullopt;
  auto m = _CODE.search(text);
  if (!m) return std::nullopt;
  return digits_only(m->group(1));
}

}  // namespace core
