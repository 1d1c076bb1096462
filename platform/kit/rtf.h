#pragma once
// Rich Text Format, as the platform's text system reads and writes it (NSAttributedString's
// RTF document type): fonts and sizes, bold, italic, underline, the colour table, paragraphs
// with their alignment, direction, indents, spacing and tab stops, tabs and line breaks,
// Unicode characters (\uN with \ucN) and bytes in the document's code page (1252, 1255 and the
// other Windows pages), lists as the platform writes them and hyperlink fields. Destinations the
// reader does not know (pictures, headers, document information) are skipped.
//
// No C++ RTF library is packaged for Debian, so the reader and writer are the project's own.
// Any application's clipboard data reaches the reader: nesting and lengths are bounded, and
// malformed input gives what was read so far.
#include <string>
#include <string_view>

#include "platform/kit/styled_text.h"

namespace platform::rtf {

AttributedString read(std::string_view bytes);
// Any styled text, Hebrew included: every character past ASCII goes out as \uN.
std::string write(const AttributedString& text);

}  // namespace platform::rtf
