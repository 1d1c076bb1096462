#pragma once
// AppKit's document reading (NSAttributedString initWithURL:options:documentAttributes:error:
// with no options): the file's kind recognised by the reader, then its styled text. Kinds read:
// plain text (UTF-8, or UTF-16 with its byte-order mark), rich text (RTF), HTML, and the
// word-processor documents docx and odt. A file whose kind the reader does not know (a picture,
// an archive, text in no encoding it reads) is not read.
//
// The simulated Mac reads RTF with the platform's own reader (platform/kit/rtf.h), HTML with gumbo
// (platform/kit/html_reader.h) and word-processor documents with pandoc; nothing named in an HTML
// page is ever fetched.
#include <optional>
#include <string>

#include "platform/kit/styled_text.h"

namespace platform {

// None when the file cannot be opened or its kind is not one the reader knows.
std::optional<AttributedString> read_document(const std::string& path);

}  // namespace platform
