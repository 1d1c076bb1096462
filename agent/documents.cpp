#include "agent/documents.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/markdown_html.h"
#include "platform/system/system_programs.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr std::string_view PAGE_START =
    "<!doctype html><meta charset=utf-8><style>body{font:12pt -apple-system,Helvetica;"
    "unicode-bidi:plaintext}table{border-collapse:collapse}td,th{border:1px solid #999;"
    "padding:4px 8px}</style><body dir=auto>";
constexpr std::size_t STEM_ROOM = 80;

std::string doc_kind(const std::string& kind) {
  std::string k = text::lower(text::strip(kind));
  k.erase(0, std::min(k.find_first_not_of('.'), k.size()));
  const bool made = std::find(DOC_KINDS.begin(), DOC_KINDS.end(), k) != DOC_KINDS.end();
  const bool renders = k != "pdf" || (core::has_backend() && core::backend().offers(core::Op::html_pdf));
  if (!made || !renders)
    throw std::invalid_argument("No " + k + ": one of docx, pdf, rtf, html, csv, md, txt");
  return k;
}

// The file name without its extension: characters no file name may hold become "-".
std::string stem(const std::string& name) {
  static constexpr std::u32string_view BAD = U"/\\:*?\"<>|";
  std::u32string out;
  bool in_run = false;
  for (char32_t c : text::to_u32(text::strip(name))) {
    const bool bad = c == U'\0' || BAD.find(c) != std::u32string_view::npos;
    if (bad && !in_run) out += U'-';
    if (!bad) out += c;
    in_run = bad;
  }
  std::string cut = text::slice(text::from_u32(out), 0, static_cast<long>(STEM_ROOM));
  cut = text::strip_chars(cut, " .");
  return cut.empty() ? "Document" : cut;
}

// Creates the document's file, empty, under the first free name; the name is never one that
// exists, even when another program takes it meanwhile.
fs::path reserve(const std::string& base_name, const std::string& kind) {
  for (int n = 1;; ++n) {
    const fs::path path =
        FILES_DIR() / ((n == 1 ? base_name : base_name + " " + std::to_string(n)) + "." + kind);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd >= 0) {
      ::close(fd);
      return path;
    }
    if (errno != EEXIST)
      throw std::system_error(errno, std::generic_category(), "Cannot create " + path.string());
  }
}

void convert_with_textutil(const std::string& kind, const std::string& page, const fs::path& path) {
  base::ProcessOptions options;
  options.argv = {platform::program_path("/usr/bin/textutil"),
                  "-convert", kind, "-stdin", "-format", "html", "-inputencoding", "UTF-8",
                  "-output", path.string()};
  const base::ProcessResult result = base::run_process(options, page, TEXTUTIL_TIMEOUT);
  if (result.timed_out)
    throw base::ProcessError("textutil did not finish in " + std::to_string(int(TEXTUTIL_TIMEOUT)) +
                             " seconds");
  if (result.exit_code == 0) return;
  const std::string err = text::strip(text::valid_utf8(result.err));
  throw std::invalid_argument(err.empty() ? "textutil failed: " + std::to_string(result.exit_code)
                                          : err);
}

void write_document(const std::string& kind, const std::string& content, const fs::path& path) {
  if (kind == "csv" || kind == "md" || kind == "txt") {
    base::files::write_atomic(path, kind == "csv" ? "\xEF\xBB\xBF" + content : content, 0644);
    return;
  }
  const std::string page = std::string(PAGE_START) + core::markdown_html(content) + "</body>";
  if (kind == "html")
    base::files::write_atomic(path, page, 0644);
  else if (kind == "pdf")
    core::backend().chat_data().html_pdf(page, path.string());
  else
    convert_with_textutil(kind, page, path);
}

}  // namespace

fs::path FILES_DIR() { return base::files::home() / "Kelbrin Files"; }

std::string make_document(const std::string& kind, const std::string& name,
                          const std::string& content) {
  const std::string k = doc_kind(kind);
  base::files::make_dirs(FILES_DIR());
  const fs::path path = reserve(stem(name), k);
  try {
    write_document(k, content, path);
  } catch (...) {
    std::error_code ec;
    fs::remove(path, ec);  // the name was reserved for this document only
    throw;
  }
  return path.string();
}

}  // namespace agent
