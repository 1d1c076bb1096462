#include "core/markdown_lines.h"

#include "base/regex.h"
#include "base/text.h"
#include "core/text_lines.h"

namespace core {
namespace {

std::vector<StyledRun> _runs(std::string_view line) {
  static const base::Regex _INLINE(
      R"re(\[([^\]\n]+)\]\((https?://[^\s)]+|kelbrin-[a-z]+:[^\s)]+)\)|(https?://[^\s<>\"'\]]*[^\s<>\"'\]).,;:!?])|\*\*(.+?)\*\*|(?<![\w*])\*(?![\s*])(.+?)(?<![\s*])\*(?![\w*])|(?<!\w)_(?![\s_])(.+?)(?<![\s_])_(?!\w)|`([^`]+)`)re");
  std::vector<StyledRun> runs;
  std::size_t pos = 0;
  for (const base::Match& m : _INLINE.find_all(line)) {
    if (m.start() > pos) runs.push_back({std::string(line.substr(pos, m.start() - pos)), ""});
    if (m.matched(1)) {
      runs.push_back({m.group(1), "link:" + m.group(2)});
    } else if (m.matched(3)) {
      runs.push_back({m.group(3), "link:" + m.group(3)});
    } else if (m.matched(4)) {
      runs.push_back({m.group(4), "bold"});
    } else if (m.matched(5) || m.matched(6)) {
      runs.push_back({m.matched(5) ? m.group(5) : m.group(6), "italic"});
    } else {
      runs.push_back({m.group(7), "code"});
    }
    pos = m.end();
  }
  if (pos < line.size()) runs.push_back({std::string(line.substr(pos)), ""});
  if (runs.empty()) runs.push_back({"", ""});
  return runs;
}

}  // namespace

std::vector<StyledLine> markdown_lines(std::string_view text) {
  static const base::Regex kBullet(R"re(([-*•]|\d+[.)])\s+)re");
  static const base::Regex kBoldHeading(R"re(\*\*[^*]+\*\*:?)re");
  std::vector<StyledLine> lines;
  bool code = false;
  for (const std::string& raw : split_lines(base::text::valid_utf8(text))) {
    if (base::text::lstrip(raw).rfind("```", 0) == 0) {
      code = !code;
      continue;
    }
    if (code) {
      lines.push_back({false, "", {{raw.empty() ? " " : raw, "code"}}});
      continue;
    }
    std::string line = base::text::strip(raw);
    if (line.empty()) continue;
    StyledLine styled;
    if (line[0] == '#') {
      styled.heading = true;
      std::size_t hashes = line.find_first_not_of('#');
      line = hashes == std::string::npos ? "" : base::text::lstrip(line.substr(hashes));
    }
    if (auto bullet = kBullet.match(line)) {
      std::string marker = bullet->group(1);
      styled.bullet = marker == "-" || marker == "*" || marker == "•" ? "•" : marker;
      line = line.substr(bullet->end());
    }
    if (styled.bullet.empty() && kBoldHeading.fullmatch(line)) {
      styled.heading = true;
      line = base::text::replace_all(line, "**", "");
    }
    styled.runs = _runs(line);
    lines.push_back(std::move(styled));
  }
  return lines;
}

}  // namespace core
