#pragma once
// PDFKit's document (PDFDocument): a PDF opened from its bytes, whether it is locked, and its
// text. The simulated Mac reads PDFs with poppler.
#include <memory>
#include <optional>
#include <string>

namespace platform {

class PDFDocument {
 public:
  // initWithData: none when the bytes are no PDF the library can open.
  static std::optional<PDFDocument> with_data(std::string data);

  // A document that needs a password before its pages can be read.
  bool is_locked() const;
  // The whole document's text in UTF-8, page after page, each page ending in a line feed;
  // empty for a locked document or one whose pages hold no text (a scan).
  std::string string() const;

 private:
  struct Opened;
  explicit PDFDocument(std::shared_ptr<const Opened> opened) : opened_(std::move(opened)) {}
  std::shared_ptr<const Opened> opened_;
};

}  // namespace platform
