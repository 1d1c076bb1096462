#include "platform/kit/css.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"

namespace platform::css {
namespace {

// A style sheet bigger than this is clipboard garbage; its rules past it are dropped.
constexpr std::size_t MAX_RULES = 4096;

std::string_view trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::optional<double> number(std::string_view s) {
  s = trim(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Comments removed, so that no rule or declaration has to skip them.
std::string without_comments(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, "/*") == 0) {
      auto end = text.find("*/", i + 2);
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    out += text[i];
  }
  return out;
}

const std::map<std::string, Color, std::less<>>& named_colors() {
  static const std::map<std::string, Color, std::less<>> names{
      {"black", {0, 0, 0, 1}},       {"white", {1, 1, 1, 1}},
      {"red", {1, 0, 0, 1}},         {"green", {0, 128 / 255.0, 0, 1}},
      {"blue", {0, 0, 1, 1}},        {"gray", {128 / 255.0, 128 / 255.0, 128 / 255.0, 1}},
      {"grey", {128 / 255.0, 128 / 255.0, 128 / 255.0, 1}},
      {"silver", {192 / 255.0, 192 / 255.0, 192 / 255.0, 1}},
      {"maroon", {128 / 255.0, 0, 0, 1}}, {"navy", {0, 0, 128 / 255.0, 1}},
      {"purple", {128 / 255.0, 0, 128 / 255.0, 1}}, {"orange", {1, 165 / 255.0, 0, 1}},
      {"yellow", {1, 1, 0, 1}},      {"transparent", {0, 0, 0, 0}},
  };
  return names;
}

}  // namespace

Declarations parse_declarations(std::string_view text) {
  Declarations out;
  std::string clean = without_comments(text);
  for (const std::string& part : base::text::split(clean, ";")) {
    auto colon = part.find(':');
    if (colon == std::string::npos) continue;
    std::string name = base::text::lower(trim(std::string_view(part).substr(0, colon)));
    std::string_view value = trim(std::string_view(part).substr(colon + 1));
    if (auto bang = value.find("!important"); bang != std::string_view::npos)
      value = trim(value.substr(0, bang));
    if (name.empty() || value.empty()) continue;
    out.emplace_back(std::move(name), std::string(value));
  }
  return out;
}

void StyleSheet::add(std::string_view text) {
  std::string clean = without_comments(text);
  std::string_view rest = clean;
  while (!rest.empty() && rules_.size() < MAX_RULES) {
    auto open = rest.find('{');
    if (open == std::string_view::npos) return;
    auto close = rest.find('}', open);
    if (close == std::string_view::npos) close = rest.size();
    std::string_view selectors = trim(rest.substr(0, open));
    std::string_view body = rest.substr(open + 1, close - open - 1);
    rest = close < rest.size() ? rest.substr(close + 1) : std::string_view{};
    if (selectors.starts_with("@")) {
      // An at-rule's block holds rules of its own, none of which applies here: skip to the
      // brace that closes it.
      if (body.find('{') != std::string_view::npos) {
        auto end = rest.find('}');
        rest = end == std::string_view::npos ? std::string_view{} : rest.substr(end + 1);
      }
      continue;
    }
    Declarations declarations = parse_declarations(body);
    for (const std::string& selector : base::text::split(std::string(selectors), ",")) {
      std::string name = base::text::lower(trim(selector));
      bool element = !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '*';
      });
      if (element) rules_.emplace_back(name, declarations);
    }
  }
}

Declarations StyleSheet::for_element(const std::string& tag) const {
  Declarations out;
  for (const auto& [selector, declarations] : rules_)
    if (selector == tag || selector == "*")
      out.insert(out.end(), declarations.begin(), declarations.end());
  return out;
}

std::optional<Color> parse_color(std::string_view value) {
  std::string v = base::text::lower(trim(value));
  if (v.starts_with("#")) {
    std::string hex = v.substr(1);
    if (hex.size() == 3 || hex.size() == 4) {
      std::string wide;
      for (char c : hex) wide += std::string(2, c);
      hex = wide;
    }
    if ((hex.size() != 6 && hex.size() != 8) ||
        !std::all_of(hex.begin(), hex.end(), [](char c) { return std::isxdigit(c); }))
      return std::nullopt;
    auto byte = [&](int i) { return std::stoi(hex.substr(i * 2, 2), nullptr, 16) / 255.0; };
    return Color{byte(0), byte(1), byte(2), hex.size() == 8 ? byte(3) : 1.0};
  }
  if (v.starts_with("rgb(") || v.starts_with("rgba(")) {
    auto open = v.find('('), close = v.find(')');
    if (close == std::string::npos) return std::nullopt;
    std::string inside = base::text::replace_all(v.substr(open + 1, close - open - 1), "/", ",");
    std::vector<double> parts;
    for (std::string part : base::text::split(base::text::replace_all(inside, " ", ","), ",")) {
      if (trim(part).empty()) continue;
      bool percent = part.ends_with("%");
      auto n = number(percent ? part.substr(0, part.size() - 1) : part);
      if (!n) return std::nullopt;
      parts.push_back(percent ? *n * (parts.size() < 3 ? 2.55 : 0.01) : *n);
    }
    if (parts.size() < 3 || parts.size() > 4) return std::nullopt;
    auto channel = [](double c) { return std::clamp(c, 0.0, 255.0) / 255.0; };
    return Color{channel(parts[0]), channel(parts[1]), channel(parts[2]),
                 parts.size() == 4 ? std::clamp(parts[3], 0.0, 1.0) : 1.0};
  }
  auto named = named_colors().find(v);
  if (named != named_colors().end()) return named->second;
  return std::nullopt;
}

std::optional<double> parse_length(std::string_view value, double em) {
  std::string v = base::text::lower(trim(value));
  auto scaled = [&](std::string_view unit, double factor) -> std::optional<double> {
    if (!v.ends_with(unit)) return std::nullopt;
    auto n = number(std::string_view(v).substr(0, v.size() - unit.size()));
    if (!n) return std::nullopt;
    return *n * factor;
  };
  if (auto px = scaled("px", 1)) return px;
  if (auto pt = scaled("pt", 1)) return pt;
  if (auto rem = scaled("rem", 16)) return rem;
  if (auto e = scaled("em", em)) return e;
  if (auto percent = scaled("%", em / 100)) return percent;
  if (auto n = number(v); n && *n == 0) return 0.0;
  return std::nullopt;
}

std::optional<double> parse_font_size(std::string_view value, double parent) {
  static const std::map<std::string, double, std::less<>> keywords{
      {"xx-small", 9},  {"x-small", 10}, {"small", 13},    {"medium", 16},
      {"large", 18},    {"x-large", 24}, {"xx-large", 32}, {"xxx-large", 48}};
  std::string v = base::text::lower(trim(value));
  if (auto k = keywords.find(v); k != keywords.end()) return k->second;
  if (v == "smaller") return parent / 1.2;
  if (v == "larger") return parent * 1.2;
  auto size = parse_length(v, parent);
  if (!size || *size <= 0) return std::nullopt;
  return std::min(*size, 1000.0);  // a hostile size would make a font no one can draw
}

std::optional<std::vector<double>> parse_box(std::string_view value, double em) {
  std::vector<double> sides;
  for (const std::string& part : base::text::split_ws(value)) {
    if (part == "auto") {
      sides.push_back(0);
      continue;
    }
    auto length = parse_length(part, em);
    if (!length) return std::nullopt;
    sides.push_back(*length);
  }
  switch (sides.size()) {
    case 1: return std::vector<double>{sides[0], sides[0], sides[0], sides[0]};
    case 2: return std::vector<double>{sides[0], sides[1], sides[0], sides[1]};
    case 3: return std::vector<double>{sides[0], sides[1], sides[2], sides[1]};
    case 4: return sides;
    default: return std::nullopt;
  }
}

}  // namespace platform::css
