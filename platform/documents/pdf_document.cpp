#include "platform/documents/pdf_document.h"

#include <climits>

#include "platform/documents/pdf_module.h"

namespace platform {

struct PDFDocument::Opened {
  Opened(std::string bytes) : data(std::move(bytes)) {}
  ~Opened() {
    if (document) pdf::module().close(document);
  }
  Opened(const Opened&) = delete;
  Opened& operator=(const Opened&) = delete;

  std::string data;  // the library reads the bytes in place, for as long as the document lives
  pdf::Document* document = nullptr;
};

std::optional<PDFDocument> PDFDocument::with_data(std::string data) {
  if (data.empty() || data.size() > static_cast<std::size_t>(INT_MAX)) return std::nullopt;
  const pdf::Module& reader = pdf::module();
  auto opened = std::make_shared<Opened>(std::move(data));
  opened->document = reader.open(opened->data.data(), static_cast<int>(opened->data.size()));
  if (!opened->document) return std::nullopt;
  return PDFDocument(std::move(opened));
}

bool PDFDocument::is_locked() const { return pdf::module().is_locked(opened_->document); }

std::string PDFDocument::string() const {
  const pdf::Module& reader = pdf::module();
  if (reader.is_locked(opened_->document)) return {};
  std::string text;
  bool anyText = false;
  for (std::string pageText : reader.page_texts(opened_->document)) {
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
