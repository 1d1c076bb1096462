#include "platform/documents/pdf_document.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <climits>

namespace platform {

struct PDFDocument::Opened {
  std::string data;  // the library reads the bytes in place, for as long as the document lives
  std::unique_ptr<poppler::document> document;
};

namespace {

// The library reports every damaged object of a file on standard error; a document that
// cannot be opened is already told to the caller.
void quiet(const std::string&, void*) {}

}  // namespace

std::optional<PDFDocument> PDFDocument::with_data(std::string data) {
  static const bool silenced = (poppler::set_debug_error_function(quiet, nullptr), true);
  (void)silenced;
  if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  auto opened = std::make_shared<Opened>();
  opened->data = std::move(data);
  opened->document.reset(poppler::document::load_from_raw_data(
      opened->data.data(), static_cast<int>(opened->data.size())));
  if (!opened->document) return std::nullopt;
  return PDFDocument(std::move(opened));
}

bool PDFDocument::is_locked() const { return opened_->document->is_locked(); }

std::string PDFDocument::string() const {
  const poppler::document& document = *opened_->document;
  if (document.is_locked()) return {};
  std::string text;
  bool anyText = false;
  for (int i = 0; i < document.pages(); ++i) {
    std::unique_ptr<poppler::page> page(document.create_page(i));
    if (!page) continue;
    poppler::byte_array utf8 = page->text().to_utf8();
    std::string pageText(utf8.begin(), utf8.end());
    // The library ends a page with a form feed and line ends of its own.
    while (!pageText.empty() && (pageText.back() == '\f' || pageText.back() == '\n' || pageText.back() == '\r')) {
      pageText.pop_back();
    }
    anyText = anyText || !pageText.empty();
    text += pageText;
    text += '\n';
  }
  return anyText ? text : std::string();
}

}  // namespace platform
