#pragma once
// The system's HTML reader (NSAttributedString initWithHTML:): a page's bytes as styled text,
// in the shape the platform gives it. Paragraphs end with "\n" and a line break inside one is
// U+2028; a list item starts with "\t", its marker ("•", "◦", "▪" or the number) and "\t", and
// carries its lists in the paragraph style; every table cell is a paragraph in a text-table
// block; pre and code are fixed pitch, headings larger and bold. A style sheet of element
// selectors and `style` attributes are honoured (font family, size, weight and style, colour,
// background, margins and padding, alignment, direction, line height, cell borders).
//
// Nothing is ever fetched: a picture is kept only when its data is in the page (a data:
// address), and a style sheet at an address is left out. Any application's clipboard data
// reaches this reader, so input and nesting are bounded and broken markup gives what could be
// read.
#include <string_view>

#include "platform/kit/styled_text.h"

namespace platform::html {

// The page is read as UTF-8; invalid bytes are replaced.
AttributedString read(std::string_view bytes);

}  // namespace platform::html
