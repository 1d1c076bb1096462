#include "platform/stores/vcard.h"

#include <algorithm>
#include <optional>

namespace platform::vcard {
namespace {

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

std::string upper_ascii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
  return out;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

// Calls each(line) for each logical line: physical lines (CRLF or LF) joined where the next
// one starts with a space or a tab, that one character dropped. A line that is not folded is
// handed over as a view into `text`, with no copy; an address book is read on every query.
template <class Each>
void each_unfolded_line(std::string_view text, Each each) {
  std::string joined;
  std::string_view pending;
  bool has_pending = false, is_joined = false;
  auto flush = [&] {
    if (has_pending) each(is_joined ? std::string_view(joined) : pending);
  };
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if ((line.front() == ' ' || line.front() == '\t') && has_pending) {
      if (!is_joined) joined.assign(pending);
      is_joined = true;
      joined.append(line.substr(1));
      continue;
    }
    flush();
    pending = line;
    has_pending = true;
    is_joined = false;
  }
  flush();
}

// Splits at the separator outside double quotes.
std::vector<std::string_view> split_unquoted(std::string_view s, char separator) {
  std::vector<std::string_view> parts;
  bool quoted = false;
  std::size_t start = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    else if (s[i] == separator && !quoted) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  parts.push_back(s.substr(start));
  return parts;
}

// Views into a temporary would dangle once the full expression ends.
std::vector<std::string_view> split_unquoted(std::string&& s, char separator) = delete;

std::string unquoted(std::string_view s) {
  if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return std::string(s.substr(1, s.size() - 2));
  return std::string(s);
}

// One content line, or none when it has no colon outside quotes.
std::optional<Property> parsed(std::string_view line) {
  bool quoted = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    else if (line[i] == ':' && !quoted) {
      colon = i;
      break;
    }
  }
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  Property property;
  property.value = std::string(line.substr(colon + 1));
  auto head = split_unquoted(line.substr(0, colon), ';');
  std::string_view name = head.front();
  if (auto dot = name.find('.'); dot != std::string_view::npos) {
    property.group = lower_ascii(name.substr(0, dot));
    name.remove_prefix(dot + 1);
  }
  if (name.empty()) return std::nullopt;
  property.name = upper_ascii(name);
  for (std::size_t i = 1; i < head.size(); ++i) {
    std::string_view parameter = head[i];
    auto equals = parameter.find('=');
    if (equals == std::string_view::npos) {
      if (!parameter.empty()) property.types.emplace_back(parameter);
      continue;
    }
    if (!equals_ignoring_case(parameter.substr(0, equals), "TYPE")) continue;
    for (std::string_view value : split_unquoted(parameter.substr(equals + 1), ',')) {
      // The views below point into this string, which must outlive the loop.
      const std::string inner = unquoted(value);
      for (std::string_view piece : split_unquoted(inner, ',')) {
        if (!piece.empty()) property.types.emplace_back(piece);
      }
    }
  }
  return property;
}

template <typename Emit>
void each_unescaped_piece(std::string_view value, char separator, Emit emit) {
  std::string piece;
  for (std::size_t i = 0; i < value.size(); ++i) {
    char c = value[i];
    if (c == '\\' && i + 1 < value.size()) {
      char next = value[++i];
      piece += next == 'n' || next == 'N' ? '\n' : next;
    } else if (c == separator) {
      emit(std::move(piece));
      piece.clear();
    } else {
      piece += c;
    }
  }
  emit(std::move(piece));
}

}  // namespace

std::vector<Card> read(std::string_view text, std::vector<std::string>* skipped) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
  std::vector<Card> cards;
  std::optional<Card> card;
  std::string broken;  // why the open card cannot be used; empty while it is sound
  std::string version;
  int number = 0;
  auto skip = [&](const std::string& why) {
    if (skipped) skipped->push_back("card " + std::to_string(number) + ": " + why);
  };
  each_unfolded_line(text, [&](std::string_view line) {
    auto property = parsed(line);
    bool begins = property && property->name == "BEGIN" && equals_ignoring_case(property->value, "VCARD");
    bool ends = property && property->name == "END" && equals_ignoring_case(property->value, "VCARD");
    if (begins) {
      if (card) skip("no END before the next card");
      card.emplace();
      card->properties.reserve(16);
      broken.clear();
      version.clear();
      ++number;
      return;
    }
    if (!card) return;  // text between cards
    if (ends) {
      if (broken.empty() && version != "3.0" && version != "4.0") {
        broken = version.empty() ? "no VERSION" : "VERSION " + version + " is not read";
      }
      if (broken.empty()) cards.push_back(std::move(*card));
      else skip(broken);
      card.reset();
      return;
    }
    if (!property) {
      if (broken.empty()) broken = "a line without a value";
      return;
    }
    if (property->name == "VERSION") version = property->value;
    card->properties.push_back(std::move(*property));
  });
  if (card) skip("no END");
  return cards;
}

std::vector<std::string> components(std::string_view value) {
  std::vector<std::string> parts;
  each_unescaped_piece(value, ';', [&](std::string piece) { parts.push_back(std::move(piece)); });
  return parts;
}

std::vector<std::string> list(std::string_view value) {
  std::vector<std::string> parts;
  each_unescaped_piece(value, ',', [&](std::string piece) { parts.push_back(std::move(piece)); });
  return parts;
}

std::string unescaped(std::string_view value) {
  std::string out;
  each_unescaped_piece(value, '\0', [&](std::string piece) { out = std::move(piece); });
  return out;
}

}  // namespace platform::vcard
