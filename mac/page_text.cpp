#include "mac/page_text.h"

#include <unistd.h>

#include <algorithm>

#include "base/direction_marks.h"
#include "base/regex.h"
#include "base/text.h"
#include "mac/ax.h"
#include "mac/front_chat.h"

namespace mac {
namespace detail {

namespace ax = platform::ax;
namespace text = base::text;

namespace {

constexpr std::size_t ARTICLE_WALK = 2000;

const std::vector<std::string>& PAGE_CHROME() {
  static const std::vector<std::string> subroles{
      "AXLandmarkBanner", "AXLandmarkSearch", "AXLandmarkNavigation", "AXLandmarkContentInfo",
      "AXLandmarkComplementary"};
  return subroles;
}
const base::Regex& COMMENTS() {
  static const base::Regex re(R"(comments|disqus|\brespond\b|captcha|turnstile)",
                              base::re::IGNORECASE);
  return re;
}
const base::Regex& REFERENCE() {
  static const base::Regex re(R"([\[\](){}]|\[\d+\])");
  return re;
}
const base::Regex& BRACKETED_NUMBER() {
  static const base::Regex re(R"(\[\d+\])");
  return re;
}

bool starts_space(std::string_view s) { return !s.empty() && text::is_space(text::at(s, 0)); }
bool ends_space(std::string_view s) { return !s.empty() && text::is_space(text::at(s, -1)); }

bool comment_area(const Element& element) {
  if (COMMENTS().contains(_text(_ax(element, "AXDOMIdentifier")))) return true;
  auto classes = _ax(element, "AXDOMClassList");
  if (const auto* list = classes ? classes->get<ax::Value::Array>() : nullptr)
    for (const auto& name : *list)
      if (const auto* s = name.get<std::string>(); s && COMMENTS().contains(*s)) return true;
  return false;
}

std::optional<ax::Rect> rect_of(const Element& e) {
  auto position = _ax_pair(e, "AXPosition", PairKind::point);
  auto size = _ax_pair(e, "AXSize", PairKind::size);
  if (!position || !size || size->second <= 0) return std::nullopt;
  return ax::Rect{position->first, position->second, size->first, size->second};
}

std::string trimmed(const std::string& s) { return text::strip(s); }

}  // namespace

bool _page_chrome(const Element& element, const std::string& role) {
  const std::string subrole = _subrole(element);
  if (std::find(PAGE_CHROME().begin(), PAGE_CHROME().end(), subrole) != PAGE_CHROME().end())
    return true;
  if (role == "AXWebArea") return COMMENTS().contains(_text(_ax(element, "AXTitle")));
  if (role == "AXGroup" || role == "AXList" || role == "AXIframe") return comment_area(element);
  return false;
}

std::vector<PagePiece> _page_pieces(const Element& root, std::size_t limit, const Skip& skip) {
  struct State {
    int level = 0;
    int block = 0;
  };
  std::vector<PagePiece> pieces;
  int blocks = 0;
  _walk(root, limit, State{}, [&](const Element& e, State& state) {
    const std::string role = _role(e);
    if (skip && !(e == root) && skip(e, role)) return false;
    if (role == "AXHeading") {
      auto v = _ax(e, "AXValue");
      const auto* n = v ? v->get<double>() : nullptr;
      state.level = n && *n == int(*n) && *n >= 1 && *n <= 6 ? int(*n) : 2;
    }
    if (role != "AXLink" && role != "AXStaticText") state.block = ++blocks;
    if (role == "AXStaticText" || role == "AXListMarker") {
      auto v = _ax(e, "AXValue");
      const auto* s = v ? v->get<std::string>() : nullptr;
      std::string piece = s && !s->empty() ? base::text::without_marks(*s) : _ax_words(e);
      if (!piece.empty())
        pieces.push_back({std::move(piece), rect_of(e), state.level,
                          role == "AXListMarker" ? blocks + 1 : state.block});
    } else if (auto box = _box_text(e, role)) {
      pieces.push_back({std::move(*box), std::nullopt, 0, std::nullopt});
    }
    return true;
  });
  return pieces;
}

std::string _lay_out(const std::vector<PagePiece>& pieces) {
  std::vector<std::string> lines;
  std::optional<PagePiece> prev;
  for (const auto& piece : pieces) {
    const std::string words = _collapsed(piece.text);
    if (words.empty()) {
      if (prev) prev->text += " ";
      continue;
    }
    const bool rects = piece.rect && prev && prev->rect;
    const double line = rects ? std::min(piece.rect->height, prev->rect->height) / 2 : 0;
    bool join = false;
    if (prev && prev->level == piece.level && prev->block && piece.block) {
      const std::string before = text::rstrip(prev->text);
      join = *prev->block == *piece.block ||
             (rects && piece.rect->y >= prev->rect->y - line &&
              piece.rect->y <= prev->rect->y + prev->rect->height - line) ||
             REFERENCE().fullmatch(words).has_value() || before.ends_with("[") ||
             before.ends_with("(");
    }
    if (join) {
      bool space;
      if (rects) {
        const auto& a = *prev->rect;
        const auto& b = *piece.rect;
        const double gap = std::max(b.x - (a.x + a.width), a.x - (b.x + b.width));
        space = starts_space(piece.text) || ends_space(prev->text) || gap > line / 2;
      } else {
        const std::string& p = prev->text;
        const bool open_before = !p.empty() && std::string_view("([{\"'/").find(p.back()) !=
                                                   std::string_view::npos;
        const bool close_after = std::string_view(")]},.:;!?%").find(words.front()) !=
                                 std::string_view::npos;
        space = !(open_before || close_after || BRACKETED_NUMBER().fullmatch(words));
      }
      lines.back() += (space ? " " : "") + words;
    } else {
      if (!lines.empty() && !lines.back().empty() && prev) {
        const bool apart = rects ? piece.rect->y - (prev->rect->y + prev->rect->height) > line
                                 : piece.block != prev->block;
        if (apart || piece.level || prev->level || !piece.block || !prev->block)
          lines.emplace_back();
      }
      lines.push_back((piece.level ? std::string(std::size_t(piece.level), '#') + " " : "") +
                      words);
    }
    prev = piece;
  }
  return text::join(lines, "\n");
}

}  // namespace detail

std::string window_text() {
  using namespace detail;
  auto app = platform::workspace::frontmost_application();
  if (!app || app->pid == ::getpid()) return "";
  const Element element = ax::create_application(app->pid);
  ax::set_attribute_value(element, "AXEnhancedUserInterface", true);
  ax::set_attribute_value(element, "AXManualAccessibility", true);
  auto focused = _ax(element, "AXFocusedWindow");
  const auto* window = focused ? focused->get<Element>() : nullptr;
  if (!window) return "";
  auto web = _web_area(*window);
  std::string page;
  if (web) page = _lay_out(_page_pieces(*web, 20000, _page_chrome));
  if (trimmed(page).empty()) page = _lay_out(_page_pieces(web ? *web : *window));
  if (trimmed(page).empty() && web) page = _lay_out(_page_pieces(*window));
  const std::size_t whole = text::length(trimmed(page));
  if (web && whole > 0) {
    for (const char* subrole : {"AXDocumentArticle", "AXLandmarkMain"}) {
      auto part = _find(*web, [&](const Element& e) { return _subrole(e) == subrole; },
                        ARTICLE_WALK);
      if (!part) continue;
      std::string article = _lay_out(_page_pieces(*part, 20000, _page_chrome));
      if (text::length(trimmed(article)) * 4 >= whole) return article;
    }
  }
  return trimmed(page).empty() ? "" : page;
}

}  // namespace mac
