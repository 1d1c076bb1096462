#include "ui/slack_markdown.h"

#include <cstdint>

#include "base/text.h"
#include "platform/desktop/pasteboard.h"
#include "ui/clipboard_store.h"
#include "ui/json_fields.h"

namespace ui {
namespace {

constexpr std::string_view SLACK_TYPE = "slack/texty";

std::uint64_t u32_at(std::string_view data, std::uint64_t at) {
  std::uint64_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(data[at + i]);
  return value;
}

// One counted UTF-16 string at `at`, moving `at` past it and its padding. Every sum is in 64
// bits, so a count near 2^32 cannot wrap round to a small length.
std::optional<std::string> read_string(std::string_view data, std::uint64_t& at) {
  const std::uint64_t size = data.size();
  if (at > size || size - at < 4) return std::nullopt;
  const std::uint64_t units = u32_at(data, at);
  const std::uint64_t bytes = 2 * units;
  if (size - at - 4 < bytes) return std::nullopt;
  std::u16string text;
  text.reserve(units);
  for (std::uint64_t i = 0; i < units; ++i) {
    const std::uint64_t p = at + 4 + 2 * i;
    text.push_back(char16_t(static_cast<unsigned char>(data[p]) |
                            (static_cast<unsigned char>(data[p + 1]) << 8)));
  }
  at += 4 + ((bytes + 3) / 4) * 4;
  return base::text::from_u16(text);
}

bool truthy(const base::Json& attributes, const char* key) {
  auto it = attributes.find(key);
  if (it == attributes.end() || it->is_null()) return false;
  if (it->is_boolean()) return it->get<bool>();
  if (it->is_string()) return !it->get<std::string>().empty();
  if (it->is_number()) return it->get<double>() != 0;
  return !it->empty();
}

std::string link_of(const base::Json& attributes) {
  if (std::string link = string_at(attributes, "link"); !link.empty()) return link;
  auto slug = attributes.find("slackslug");
  if (slug != attributes.end() && slug->is_object()) return string_at(*slug, "url");
  return {};
}

std::string formatted(const std::string& insert, const base::Json& attributes) {
  if (truthy(attributes, "code")) return "`" + insert + "`";
  if (std::string link = link_of(attributes); !link.empty())
    return "[" + insert + "](" + link + ")";
  if (base::text::strip(insert).empty()) return insert;
  std::string text = insert;
  for (auto [key, mark] : {std::pair{"bold", "**"}, {"italic", "*"}, {"strike", "~~"}})
    if (truthy(attributes, key)) text = mark + text + mark;
  return text;
}

}  // namespace

std::vector<std::pair<std::string, std::string>> web_custom_entries(std::string_view data) {
  std::vector<std::pair<std::string, std::string>> entries;
  if (data.size() < 8) return entries;
  const std::uint64_t count = u32_at(data, 4);
  std::uint64_t at = 8;
  for (std::uint64_t i = 0; i < count; ++i) {
    auto type = read_string(data, at);
    if (!type) break;
    auto value = read_string(data, at);
    if (!value) break;
    entries.emplace_back(std::move(*type), std::move(*value));
  }
  return entries;
}

std::optional<std::string> quill_markdown(const base::Json& ops) {
  if (!ops.is_array()) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  long counter = 0;
  for (const auto& op : ops) {
    if (!op.is_object() || !op.contains("insert") || !op["insert"].is_string()) continue;
    const std::string insert = op["insert"];
    const base::Json attributes =
        op.contains("attributes") && op["attributes"].is_object() ? op["attributes"]
                                                                   : base::Json::object();
    if (insert == "\n" && !attributes.empty()) {
      const std::string list = string_at(attributes, "list");
      const bool ordered = list == "ordered";
      counter = ordered ? counter + 1 : 0;
      std::string prefix;
      if (ordered)
        prefix = std::to_string(counter) + ". ";
      else if (truthy(attributes, "list"))
        prefix = "- ";
      else if (truthy(attributes, "blockquote"))
        prefix = "> ";
      lines.push_back(prefix + line);
      line.clear();
      continue;
    }
    const std::vector<std::string> pieces = base::text::split(formatted(insert, attributes), "\n");
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) {
      lines.push_back(line + pieces[i]);
      line.clear();
      counter = 0;
    }
    line += pieces.back();
  }
  lines.push_back(line);
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) joined += (i ? "\n" : "") + lines[i];
  const auto first = joined.find_first_not_of('\n');
  if (first == std::string::npos) return std::nullopt;
  joined = joined.substr(first, joined.find_last_not_of('\n') - first + 1);
  return joined;
}

std::optional<std::string> slack_markdown(std::string_view data) {
  for (const auto& [type, value] : web_custom_entries(data)) {
    if (type != SLACK_TYPE) continue;
    auto texty = base::try_parse_json(value);
    if (!texty || !texty->is_object() || !texty->contains("ops")) return std::nullopt;
    return quill_markdown((*texty)["ops"]);
  }
  return std::nullopt;
}

std::optional<std::string> _slack_markdown() {
  auto data = platform::pasteboard::data_for_type(platform::pasteboard::TypeWebCustomData);
  if (!data) return std::nullopt;
  return slack_markdown(*data);
}

}  // namespace ui
