#include "platform/documents/document_reader.h"

#include <filesystem>

#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "platform/kit/html_reader.h"
#include "platform/kit/rtf.h"

namespace platform {
namespace {

enum class Kind { plain, rtf, html, wordProcessor };

std::string extension(const std::string& path) {
  return base::text::lower(std::filesystem::path(path).extension().string());
}

bool startsWithMarkup(std::string_view bytes) {
  std::size_t first = bytes.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return false;
  std::string head = base::text::lower(bytes.substr(first, 15));
  return head.starts_with("<!doctype html") || head.starts_with("<html");
}

// By the file's name first, as the system's types are, then by the bytes themselves.
Kind kindOf(const std::string& path, std::string_view bytes) {
  const std::string ext = extension(path);
  if (ext == ".docx" || ext == ".odt") return Kind::wordProcessor;
  if (ext == ".rtf" || bytes.starts_with("{\\rtf")) return Kind::rtf;
  if (ext == ".html" || ext == ".htm" || ext == ".xhtml" || startsWithMarkup(bytes)) return Kind::html;
  return Kind::plain;
}

std::optional<std::string> plainText(std::string_view bytes) {
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  const bool littleEndian = bytes.starts_with("\xFF\xFE");
  if ((littleEndian || bytes.starts_with("\xFE\xFF")) && bytes.size() % 2 == 0) {
    std::u16string units;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
      auto low = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
      auto high = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
      units.push_back(static_cast<char16_t>(high << 8 | low));
    }
    return base::text::from_u16(units);
  }
  // A NUL never appears in text: the bytes are some other kind of file.
  if (!base::text::is_valid_utf8(bytes) || bytes.find('\0') != std::string_view::npos) return std::nullopt;
  return std::string(bytes);
}

std::optional<std::string> wordProcessorText(const std::string& path) {
  base::ProcessOptions options;
  options.argv = {"pandoc", "--wrap=none", "-t", "plain", "-f", extension(path).substr(1), "--", path};
  try {
    base::ProcessResult result = base::run_process(options, {}, 60);
    if (!result.ok()) return std::nullopt;
    return base::text::valid_utf8(result.out);
  } catch (const base::ProcessError&) {
    return std::nullopt;
  }
}

}  // namespace

std::optional<AttributedString> read_document(const std::string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
  std::optional<std::string> bytes = base::files::read(path);
  if (!bytes) return std::nullopt;
  switch (kindOf(path, *bytes)) {
    case Kind::rtf:
      return rtf::read(*bytes);
    case Kind::html:
      return html::read(*bytes);
    case Kind::wordProcessor:
      if (auto text = wordProcessorText(path)) return AttributedString(*text);
      return std::nullopt;
    case Kind::plain:
      if (auto text = plainText(*bytes)) return AttributedString(*text);
      return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace platform
