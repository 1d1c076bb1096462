#include "mac/file_text.h"

#include <fmt/format.h>

#include <fstream>
#include <stdexcept>

#include "base/log.h"
#include "base/text.h"
#include "platform/documents/pdf_document.h"
#include "mac/script_output.h"

namespace mac::detail {
namespace {

namespace fs = std::filesystem;

bool converted_by_textutil(const std::string& extension) {
  for (const char* kind : {".doc", ".docx", ".rtf", ".rtfd", ".odt", ".html", ".htm", ".webarchive"})
    if (extension == kind) return true;
  return false;
}

// The first `limit` bytes of a file; throws std::runtime_error when it does not open.
std::string leading_bytes(const fs::path& path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("the file does not open");
  std::string bytes(limit, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(limit));
  if (in.bad()) throw std::runtime_error("the file cannot be read");
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

std::optional<std::string> pdf_text(const fs::path& path) {
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) throw std::runtime_error(ec.message());
  auto document = platform::PDFDocument::with_data(leading_bytes(path, size));
  if (!document) return std::nullopt;
  return document->string();
}

std::string textutil_text(const fs::path& path, double timeout) {
  return program_output("/usr/bin/textutil", {"-convert", "txt", "-stdout", path.string()}, timeout, "textutil");
}

std::optional<std::string> plain_text(const fs::path& path) {
  const std::string bytes = leading_bytes(path, FILE_TEXT_BYTES);
  if (bytes.find('\0') < BINARY_PROBE) return std::nullopt;
  return base::text::valid_utf8(bytes);
}

}  // namespace
}  // namespace mac::detail

namespace mac {

std::optional<std::string> _file_text(const std::filesystem::path& path, double textutil_timeout) {
  const std::string extension = base::text::lower(path.extension().string());
  try {
    if (extension == ".pdf") return detail::pdf_text(path);
    if (detail::converted_by_textutil(extension)) return detail::textutil_text(path, textutil_timeout);
    return detail::plain_text(path);
  } catch (const std::exception& e) {
    base::log::line(fmt::format("Could not read {}: {}", path.string(), e.what()));
    return std::nullopt;
  }
}

}  // namespace mac
