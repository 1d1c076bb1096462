// The PDF reader module: poppler's reading of a document, behind the table the program opens
// (platform/documents/pdf_module.h).
#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <memory>

#include "platform/documents/pdf_module.h"

namespace platform::pdf {

struct Document {
  std::unique_ptr<poppler::document> opened;
};

namespace {

// The library reports every damaged object of a file on standard error; a document that
// cannot be opened is already told to the caller.
void quiet(const std::string&, void*) {}

Document* open(const char* data, int size) {
  static const bool silenced = (poppler::set_debug_error_function(quiet, nullptr), true);
  (void)silenced;
  std::unique_ptr<poppler::document> opened(poppler::document::load_from_raw_data(data, size));
  return opened ? new Document{std::move(opened)} : nullptr;
}

void close(Document* document) { delete document; }

bool is_locked(const Document* document) { return document->opened->is_locked(); }

std::vector<std::string> page_texts(const Document* document) {
  const poppler::document& pdf = *document->opened;
  std::vector<std::string> texts;
  for (int i = 0; i < pdf.pages(); ++i) {
    std::unique_ptr<poppler::page> page(pdf.create_page(i));
    if (!page) continue;
    poppler::byte_array utf8 = page->text().to_utf8();
    texts.emplace_back(utf8.begin(), utf8.end());
  }
  return texts;
}

constexpr Module MODULE = {open, close, is_locked, page_texts};

}  // namespace
}  // namespace platform::pdf

extern "C" __attribute__((visibility("default"))) const platform::pdf::Module* orvessa_pdf_module() {
  return &platform::pdf::MODULE;
}
