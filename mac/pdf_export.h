#pragma once
// Pages and local documents written as PDF files without any print dialog, on the main thread
// where the system's HTML reading and printing run.
#include <string>

namespace mac {

inline constexpr double PDF_TIMEOUT = 30;  // seconds the main thread has to print

inline constexpr const char* PDF_NOT_WRITTEN = "The PDF was not written";
inline constexpr const char* EXPORT_NOT_IMPORTED = "The document format could not be imported.";
inline constexpr const char* EXPORT_NOT_WRITTEN = "The PDF export was not written.";

// Writes the HTML page as a paged PDF at `path` on the default paper. Throws
// std::runtime_error(PDF_NOT_WRITTEN) when no non-empty file was written.
void html_pdf(const std::string& page, const std::string& path);

// Writes the document at `source` (text, Markdown, RTF, Word or HTML) as a PDF at
// `destination`. Throws std::runtime_error with the importer's description (else
// EXPORT_NOT_IMPORTED) when it cannot be read, and with EXPORT_NOT_WRITTEN when no non-empty
// file was written.
void export_document_pdf(const std::string& source, const std::string& destination);

}  // namespace mac
