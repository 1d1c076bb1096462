#include "mac/pdf_export.h"

#include <filesystem>
#include <optional>
#include <stdexcept>

#include "mac/dispatch.h"
#include "platform/documents/print_operation.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

// What the main thread answers: printed or not, or the importer's refusal.
struct Printed {
  bool ran = false;
  std::optional<std::string> import_error;
};

// Prints styled text into a PDF file at `path`; on the main thread.
bool print_to_file(const platform::PrintableText& text, const fs::path& path) {
  platform::PrintInfo info = platform::PrintInfo::shared_copy();
  info.job_disposition = platform::PrintInfo::Disposition::Save;
  info.job_saving_path = path;
  const double width = info.paper_width - info.left_margin - info.right_margin;
  return platform::run_print_operation(text, width, info);
}

bool non_empty_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec;
}

}  // namespace

void html_pdf(const std::string& page, const std::string& path) {
  auto printed = _main_sync(
      [page, path]() -> bool {
        auto text = platform::styled_text_from_html(page);
        return text && print_to_file(*text, path);
      },
      PDF_TIMEOUT);
  if (!printed || !*printed || !non_empty_file(path)) throw std::runtime_error(PDF_NOT_WRITTEN);
}

void export_document_pdf(const std::string& source, const std::string& destination) {
  auto answer = _main_sync(
      [source, destination] {
        Printed printed;
        auto imported = platform::import_document(source);
        if (!imported.text) {
          printed.import_error = imported.error.empty() ? EXPORT_NOT_IMPORTED : imported.error;
          return printed;
        }
        printed.ran = print_to_file(*imported.text, destination);
        return printed;
      },
      PDF_TIMEOUT);
  if (answer && answer->import_error) throw std::runtime_error(*answer->import_error);
  if (!answer || !answer->ran || !non_empty_file(destination)) throw std::runtime_error(EXPORT_NOT_WRITTEN);
}

}  // namespace mac
