#include "base/json.h"
#include "base/json_string.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "base/hex.h"
#include "base/text.h"

// nlohmann's own dump() has fixed separators, no sorted keys, no escaped slash, prints floats
// its own way ("1e16" style is not ours) and throws on invalid UTF-8, so the text is written
// here over the parsed tree.
namespace base {
namespace {

void put_u_escape(std::string& out, unsigned unit) {
  out += "\\u";
  append_hex(out, static_cast<unsigned char>(unit >> 8));
  append_hex(out, static_cast<unsigned char>(unit));
}

// An ASCII character (below 0x80).
void put_ascii(std::string& out, unsigned char c, const DumpOptions& o) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '/':
      out += o.escape_slash ? "\\/" : "/";
      return;
    default:
      // DEL counts as non-ASCII printable for the escaping form, as the original's does.
      if (c < 0x20 || (c == 0x7f && o.ensure_ascii)) {
        put_u_escape(out, c);
      } else {
        out += static_cast<char>(c);
      }
  }
}

// Code points with every one outside ASCII as \u escapes of its UTF-16 units.
void put_code_points(std::string& out, std::u32string_view code_points, const DumpOptions& o) {
  for (char32_t cp : code_points) {
    if (cp < 0x80) {
      put_ascii(out, static_cast<unsigned char>(cp), o);
    } else if (cp <= 0xFFFF) {
      put_u_escape(out, cp);
    } else {
      char32_t v = cp - 0x10000;
      put_u_escape(out, 0xD800 + (v >> 10));
      put_u_escape(out, 0xDC00 + (v & 0x3FF));
    }
  }
}

void put_string(std::string& out, const std::string& s, const DumpOptions& o) {
  std::string repaired;
  std::string_view valid = s;
  if (!text::is_valid_utf8(s)) valid = repaired = text::valid_utf8(s);
  out += '"';
  bool all_ascii = std::all_of(valid.begin(), valid.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  if (!o.ensure_ascii || all_ascii) {
    for (char c : valid) {
      auto u = static_cast<unsigned char>(c);
      if (u < 0x80) {
        put_ascii(out, u, o);
      } else {
        out += c;
      }
    }
  } else {
    put_code_points(out, text::to_u32(valid), o);
  }
  out += '"';
}

// The shortest digits that read back to the same double, laid out as the original's repr:
// plain notation for exponents -4..15 (always with a fraction), else d.ddde+XX.
void put_float(std::string& out, double d) {
  if (std::isnan(d)) {
    out += "NaN";
    return;
  }
  if (std::isinf(d)) {
    out += d > 0 ? "Infinity" : "-Infinity";
    return;
  }
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
  std::string_view sci(buf, static_cast<std::size_t>(end - buf));
  if (sci.front() == '-') {
    out += '-';
    sci.remove_prefix(1);
  }
  std::size_t e_pos = sci.find('e');
  std::string digits;
  for (char c : sci.substr(0, e_pos)) {
    if (c != '.') digits += c;
  }
  std::string_view exp_text = sci.substr(e_pos + 1);
  bool exp_negative = exp_text.front() == '-';
  if (exp_text.front() == '-' || exp_text.front() == '+') exp_text.remove_prefix(1);
  int exp = 0;
  std::from_chars(exp_text.data(), exp_text.data() + exp_text.size(), exp);
  if (exp_negative) exp = -exp;

  const int n = static_cast<int>(digits.size());
  if (exp >= -4 && exp < 16) {
    int point = exp + 1;  // digits before the decimal point
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (point >= n) {
      out += digits;
      out.append(static_cast<std::size_t>(point - n), '0');
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  out += digits[0];
  if (n > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exp < 0 ? "e-" : "e+";
  int magnitude = exp < 0 ? -exp : exp;
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

class Writer {
 public:
  Writer(std::string& out, const DumpOptions& o)
      : out_(out),
        o_(o),
        item_sep_(o.indent >= 0 || o.compact ? "," : ", "),
        key_sep_(o.compact ? ":" : ": ") {}

  void value(const Json& v, int depth) {
    if (depth > MAX_JSON_DEPTH) {
      throw std::invalid_argument("a JSON value nested deeper than " +
                                  std::to_string(MAX_JSON_DEPTH) + " levels has no text form");
    }
    switch (v.type()) {
      case Json::value_t::null: out_ += "null"; return;
      case Json::value_t::boolean: out_ += v.get<bool>() ? "true" : "false"; return;
      case Json::value_t::number_integer: out_ += std::to_string(v.get<std::int64_t>()); return;
      case Json::value_t::number_unsigned: out_ += std::to_string(v.get<std::uint64_t>()); return;
      case Json::value_t::number_float: put_float(out_, v.get<double>()); return;
      case Json::value_t::string: put_string(out_, v.get_ref<const std::string&>(), o_); return;
      case Json::value_t::array: array(v, depth); return;
      case Json::value_t::object: object(v, depth); return;
      case Json::value_t::binary:
      case Json::value_t::discarded: break;
    }
    throw std::invalid_argument("a binary or discarded JSON value has no text form");
  }

 private:
  void newline(int depth) {
    if (o_.indent < 0) return;
    out_ += '\n';
    out_.append(static_cast<std::size_t>(o_.indent) * static_cast<std::size_t>(depth), ' ');
  }

  void array(const Json& v, int depth) {
    if (v.empty()) {
      out_ += "[]";
      return;
    }
    out_ += '[';
    bool first = true;
    for (const Json& item : v) {
      if (!first) out_ += item_sep_;
      first = false;
      newline(depth + 1);
      value(item, depth + 1);
    }
    newline(depth);
    out_ += ']';
  }

  void object(const Json& v, int depth) {
    if (v.empty()) {
      out_ += "{}";
      return;
    }
    std::vector<std::pair<const std::string*, const Json*>> items;
    items.reserve(v.size());
    for (auto it = v.begin(); it != v.end(); ++it) items.emplace_back(&it.key(), &it.value());
    if (o_.sort_keys) {
      // Byte order of UTF-8 is code point order, as the original sorts.
      std::stable_sort(items.begin(), items.end(),
                       [](const auto& a, const auto& b) { return *a.first < *b.first; });
    }
    out_ += '{';
    bool first = true;
    for (const auto& [key, item] : items) {
      if (!first) out_ += item_sep_;
      first = false;
      newline(depth + 1);
      put_string(out_, *key, o_);
      out_ += key_sep_;
      value(*item, depth + 1);
    }
    newline(depth);
    out_ += '}';
  }

  std::string& out_;
  const DumpOptions& o_;
  const char* item_sep_;
  const char* key_sep_;
};

}  // namespace

std::string dump(const Json& value, const DumpOptions& options) {
  std::string out;
  Writer(out, options).value(value, 0);
  return out;
}

std::string ascii_json_string(std::u32string_view code_points) {
  std::string out = "\"";
  put_code_points(out, code_points, DumpOptions{});
  out += '"';
  return out;
}

bool within_depth(const Json& value) {
  std::vector<std::pair<const Json*, int>> pending{{&value, 0}};
  while (!pending.empty()) {
    auto [v, depth] = pending.back();
    pending.pop_back();
    if (!v->is_structured()) continue;
    if (depth >= MAX_JSON_DEPTH) return false;
    for (const Json& item : *v) pending.emplace_back(&item, depth + 1);
  }
  return true;
}

namespace {

// The offset where text nests arrays and objects deeper than MAX_JSON_DEPTH, counted outside
// strings, or npos. A plain scan: the parser itself keeps no bound.
std::size_t too_deep_at(std::string_view text) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > MAX_JSON_DEPTH) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::string_view::npos;
}

}  // namespace

bool nested_too_deep(std::string_view text) { return too_deep_at(text) != std::string_view::npos; }

Json parse_json(std::string_view text) {
  if (std::size_t at = too_deep_at(text); at != std::string_view::npos) {
    throw Json::parse_error::create(
        101, at + 1, "nested deeper than " + std::to_string(MAX_JSON_DEPTH) + " levels", nullptr);
  }
  return Json::parse(text.begin(), text.end());
}

std::optional<Json> try_parse_json(std::string_view text) {
  if (too_deep_at(text) != std::string_view::npos) return std::nullopt;
  try {
    Json parsed = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) return std::nullopt;
    return parsed;
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

}  // namespace base
