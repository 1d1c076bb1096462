#pragma once
// Printing without a dialog (NSPrintInfo, NSPrintOperation of a text view) and the system's
// readers of styled text (NSAttributedString from HTML, and from a document file by the
// document importer).
//
// The simulated Mac lays the pages out with Debian's chromium (--headless --print-to-pdf), so
// styled text to print keeps the HTML page it was read from. Documents are read as pages by
// the converters of platform/documents/document_converters.h; plain text and Markdown are read as text.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// NSPrintInfo: the paper and its margins in points, and what the job does.
struct PrintInfo {
  enum class Disposition { Spool, Save };  // NSPrintSpoolJob, NSPrintSaveJob
  double paper_width = 612, paper_height = 792;  // US Letter
  double left_margin = 72, right_margin = 72, top_margin = 90, bottom_margin = 90;
  Disposition job_disposition = Disposition::Spool;
  std::filesystem::path job_saving_path;  // NSPrintJobSavingURL, for a saving job

  // A copy of [NSPrintInfo sharedPrintInfo]: the user's default paper.
  static PrintInfo shared_copy();
};

// Styled text as it prints.
struct PrintableText {
  std::string html;
};

// initWithHTML:documentAttributes: from a page's UTF-8 bytes; none for an empty page.
std::optional<PrintableText> styled_text_from_html(std::string_view page);

// initWithURL:options:documentAttributes:error: with no options: the document's styled text,
// or the importer's error description.
struct ImportedDocument {
  std::optional<PrintableText> text;
  std::string error;
};
ImportedDocument import_document(const std::filesystem::path& source);

// A text view `view_width` points wide holding the text, sized to fit it, printed by a print
// operation with those settings, showing neither the print panel nor the progress panel. True
// when the operation ran to its end; a spooled job has no printer here and fails.
bool run_print_operation(const PrintableText& text, double view_width, const PrintInfo& info);

}  // namespace platform
