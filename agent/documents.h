#pragma once
// Documents the chat makes for the user: a letter, report, plan, table or list the model
// composed, written into the user's documents folder as Word, PDF, RTF, HTML, CSV, Markdown
// or plain text.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>

namespace agent {

// ~/Kelbrin Files: the documents folder.
std::filesystem::path FILES_DIR();
inline constexpr std::array<std::string_view, 7> DOC_KINDS = {"docx", "pdf",  "rtf", "html",
                                                              "csv",  "md",   "txt"};
inline constexpr double TEXTUTIL_TIMEOUT = 60;

// Writes the document and gives back its path. `content` is Markdown, or for csv the CSV
// itself. Throws std::invalid_argument for a kind it does not make or a conversion that failed,
// std::system_error for a file that cannot be written, base::ProcessError when the converter
// does not finish in time. A document is never written over another file: a name taken, even
// meanwhile, moves on to the next free number ("Plan 2.docx").
std::string make_document(const std::string& kind, const std::string& name,
                          const std::string& content);

}  // namespace agent
