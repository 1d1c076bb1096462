#pragma once
// The front window's page as text with its headings and paragraphs: the texts of a page in
// reading order with their rectangles, headings and paragraph numbers (`_page_pieces`), the
// page's banners, navigation and comment areas left out (`_page_chrome`), and the lines a
// reader sees (`_lay_out`): the pieces drawn on one line joined, a space only where one shows,
// paragraphs apart and headings in Markdown.
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/accessibility.h"

namespace mac {

// The front window's page, or its article alone when that holds a quarter of the page; ""
// when nothing shows or the program's own application is in front.
std::string window_text();

namespace detail {

using platform::ax::Element;

struct PagePiece {
  std::string text;
  std::optional<platform::ax::Rect> rect;  // on screen, y downwards
  int level = 0;                           // heading level, 0 for none
  std::optional<int> block;                // shared by the texts and links of one paragraph
  bool operator==(const PagePiece&) const = default;
};

// Elements passed over with everything under them (the root never is).
using Skip = std::function<bool(const Element& element, const std::string& role)>;
std::vector<PagePiece> _page_pieces(const Element& root, std::size_t limit = 20000,
                                    const Skip& skip = nullptr);
bool _page_chrome(const Element& element, const std::string& role);
std::string _lay_out(const std::vector<PagePiece>& pieces);

}  // namespace detail
}  // namespace mac
