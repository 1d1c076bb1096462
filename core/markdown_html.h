#pragma once
// Markdown (as models answer) to an HTML fragment, for pasting an answer styled, for the
// documents the chat makes and for drawing Markdown in the windows.
//
// The Markdown often echoes outside text, so the fragment is safe to show: links and
// pictures are made only for http, https, mailto and the program's own kelbrin- addresses
// (any other target leaves its label as plain text), and attribute values are escaped.
#include <string>
#include <string_view>

namespace core {

// Elements joined by line breaks; no document wrapper. Never fails.
std::string markdown_html(std::string_view text);

// Whether a text uses Markdown worth drawing or pasting styled: a table, a heading, bold, a
// link, inline code, a code fence, or two list items on consecutive lines.
bool looks_markdown(std::string_view text);

}  // namespace core
