#include "vimbry/tool_text.h"

#include <algorithm>

#include "base/regex.h"
#include "base/text.h"
#include "vimbry/state.h"

namespace vimbry {

std::string say(std::string_view english, std::string_view hebrew) {
  return std::string(inHebrew ? hebrew : english);
}

bool hebrew(std::string_view text) {
  static const base::Regex script(R"re(\p{Hebrew})re");
  return script.contains(text);
}

std::string joinedPresent(const std::vector<std::string>& values) {
  std::vector<std::string> present;
  for (const auto& value : values) {
    if (!value.empty()) present.push_back(value);
  }
  return base::text::join(present, " · ");
}

bool holds(std::string_view text, std::string_view search) {
  if (search.empty()) return true;
  auto ascii = [](std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  };
  if (ascii(text) && ascii(search)) {
    // Plain ASCII needs no case folding tables, and long lists of commands are mostly that.
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    auto found = std::search(text.begin(), text.end(), search.begin(), search.end(),
                             [&fold](char a, char b) { return fold(a) == fold(b); });
    return found != text.end();
  }
  return base::text::casefold(text).find(base::text::casefold(search)) != std::string::npos;
}

std::string typed(std::string_view message) {
  static constexpr std::string_view marker = "My message: ";
  static constexpr std::string_view now = "\n\n(Now:";
  std::size_t at = message.rfind(marker);
  std::string_view words = at == std::string_view::npos ? message : message.substr(at + marker.size());
  std::size_t end = words.find(now);
  if (end != std::string_view::npos) words = words.substr(0, end);
  return std::string(words);
}

std::string text(const base::Json& object, std::string_view key) {
  if (!object.is_object()) return "";
  auto it = object.find(std::string(key));
  if (it == object.end() || !it->is_string()) return "";
  return it->get<std::string>();
}

std::optional<base::Json> json(std::string_view bytes) {
  auto value = base::try_parse_json(bytes);
  if (!value || !(value->is_object() || value->is_array())) return std::nullopt;
  return value;
}

std::string told(const std::function<std::string()>& work) {
  try {
    return work();
  } catch (const std::exception& e) {
    return std::string("Failed: ") + e.what();
  } catch (...) {
    return "Failed: unknown error";
  }
}

}  // namespace vimbry
