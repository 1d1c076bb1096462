#pragma once
// Word, OpenDocument, RTF and HTML documents read as text or as a page, the way the system's
// text importers read them. The simulated Mac reads them with Debian's converters: unrtf, catdoc,
// docx2txt, odt2txt and html2text.
#include <filesystem>
#include <stdexcept>
#include <string>

namespace platform::documents {

// A document whose kind no converter reads (a web archive, an unknown extension); what() is
// the importer's description of the refusal.
struct UnreadableFormat : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// A converter that failed on the document; what() says why.
struct ConversionFailed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The kinds read, by lower-cased extension with its dot: ".doc", ".docx", ".rtf", ".rtfd",
// ".odt", ".html", ".htm".
bool convertible(const std::filesystem::path& path);

// The document's plain text. Each converter gets `timeout` seconds (<= 0: no limit).
std::string text_of(const std::filesystem::path& path, double timeout = 0);

// The document as an HTML page: HTML as it is, RTF through unrtf's HTML, the others' text;
// plain text and Markdown files (".txt", ".text", ".md", ".markdown") are taken as text.
std::string html_of(const std::filesystem::path& path, double timeout = 0);

// HTML text as plain text: the page laid out by html2text.
std::string text_of_html(const std::string& html, double timeout = 0);

}  // namespace platform::documents
