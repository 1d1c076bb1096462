#include "platform/documents/document_converters.h"

#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/html_escape.h"
#include "base/process.h"
#include "base/text.h"

namespace platform::documents {
namespace {

namespace fs = std::filesystem;

std::string extension_of(const fs::path& path) { return base::text::lower(path.extension().string()); }

std::string run(std::vector<std::string> argv, double timeout, std::string_view input = {}) {
  base::ProcessOptions options;
  options.argv = std::move(argv);
  base::ProcessResult ran;
  try {
    ran = base::run_process(options, input, timeout);
  } catch (const base::ProcessError& e) {
    throw ConversionFailed(options.argv[0] + " cannot run: " + e.what());
  }
  if (ran.timed_out) throw ConversionFailed(options.argv[0] + " did not finish in time");
  if (!ran.ok()) {
    std::string said = base::text::strip(base::text::valid_utf8(ran.err));
    throw ConversionFailed(said.empty() ? options.argv[0] + " failed with status " + std::to_string(ran.exit_code)
                                        : said);
  }
  return ran.out;
}

// An RTFD package keeps its text as TXT.rtf inside.
fs::path rtf_inside(const fs::path& path) {
  return extension_of(path) == ".rtfd" ? path / "TXT.rtf" : path;
}

std::string rtf_html(const fs::path& path, double timeout) {
  return run({"unrtf", "--html", rtf_inside(path).string()}, timeout);
}

std::string text_page(std::string_view text) {
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><pre style=\"white-space: "
         "pre-wrap; font-family: Helvetica, sans-serif\">" +
         base::text::html_escape(text, false) + "</pre></body></html>";
}

ConversionFailed no_such_file(const fs::path& path) {
  return ConversionFailed("The file “" + path.filename().string() + "” couldn’t be opened because there is no such file.");
}

std::string read_whole(const fs::path& path) {
  auto bytes = base::files::read(path);
  if (!bytes) throw no_such_file(path);
  return *bytes;
}

std::string cannot_open(const fs::path& path) {
  return "The file “" + path.filename().string() + "” couldn’t be opened because it isn’t in the correct format.";
}

}  // namespace

bool convertible(const fs::path& path) {
  static const std::vector<std::string> kinds{".doc", ".docx", ".rtf", ".rtfd", ".odt", ".html", ".htm"};
  const std::string extension = extension_of(path);
  for (const auto& kind : kinds)
    if (kind == extension) return true;
  return false;
}

std::string text_of_html(const std::string& html, double timeout) {
  return run({"html2text", "-utf8", "-nobs"}, timeout, html);
}

std::string text_of(const fs::path& path, double timeout) {
  const std::string extension = extension_of(path);
  if (!convertible(path)) throw UnreadableFormat(cannot_open(path));
  if (!fs::exists(rtf_inside(path))) throw no_such_file(path);
  if (extension == ".doc") return run({"catdoc", "-d", "utf-8", "-w", path.string()}, timeout);
  if (extension == ".docx") return run({"docx2txt", path.string(), "-"}, timeout);
  if (extension == ".odt") return run({"odt2txt", "--encoding=UTF-8", path.string()}, timeout);
  if (extension == ".rtf" || extension == ".rtfd") return text_of_html(rtf_html(path, timeout), timeout);
  return run({"html2text", "-utf8", "-nobs", path.string()}, timeout);
}

std::string html_of(const fs::path& path, double timeout) {
  const std::string extension = extension_of(path);
  if (extension == ".txt" || extension == ".text" || extension == ".md" || extension == ".markdown") {
    return text_page(base::text::valid_utf8(read_whole(path)));
  }
  if (!convertible(path)) throw UnreadableFormat(cannot_open(path));
  if (extension == ".html" || extension == ".htm") return read_whole(path);
  if (extension == ".rtf" || extension == ".rtfd") return rtf_html(path, timeout);
  return text_page(text_of(path, timeout));
}

}  // namespace platform::documents
