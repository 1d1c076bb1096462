#include "platform/documents/print_operation.h"

#include <fmt/format.h>

#include <vector>

#include "base/files.h"
#include "base/process.h"
#include "base/url.h"
#include "platform/browser/chrome.h"
#include "platform/documents/document_converters.h"
#include "platform/system/bundle.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

constexpr double LAYOUT_LIMIT = 120;  // seconds chromium may take to lay out and print a page

// The paper, margins and text width as the page's own style, ahead of the page's styles.
std::string with_paper(const std::string& html, double view_width, const PrintInfo& info) {
  const std::string style = fmt::format(
      "<style>@page {{ size: {}pt {}pt; margin: {}pt {}pt {}pt {}pt }} html {{ width: {}pt }}</style>",
      info.paper_width, info.paper_height, info.top_margin, info.right_margin, info.bottom_margin,
      info.left_margin, view_width);
  const std::size_t head = html.find("<head>");
  if (head != std::string::npos) return html.substr(0, head + 6) + style + html.substr(head + 6);
  return "<meta charset=\"utf-8\">" + style + html;
}

// Removes a folder and what is in it when the print is over, whatever happened.
struct Scratch {
  fs::path path;
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
};

// The page laid out and printed by chromium into the saving path. Throws on a file or
// process error.
bool print_with_chromium(const PrintableText& text, double view_width, const PrintInfo& info) {
  Scratch scratch{base::files::create_private_temp_dir(fs::temp_directory_path(), "print-")};
  const fs::path page = scratch.path / "page.html";
  base::files::write_atomic(page, with_paper(text.html, view_width, info));
  base::ProcessOptions options;
  options.argv = {application_executable("/Applications/Google Chrome.app/Contents/MacOS/Google Chrome")};
  for (auto& argument : chrome_host_arguments()) options.argv.push_back(std::move(argument));
  for (const std::string& argument :
       {std::string("--headless"), std::string("--disable-gpu"), "--user-data-dir=" + (scratch.path / "profile").string(),
        std::string("--no-pdf-header-footer"), "--print-to-pdf=" + info.job_saving_path.string(),
        base::url::file_url(page.string())})
    options.argv.push_back(argument);
  options.discard_stderr = true;
  const base::ProcessResult ran = base::run_process(options, {}, LAYOUT_LIMIT);
  return ran.ok() && fs::is_regular_file(info.job_saving_path);
}

}  // namespace

PrintInfo PrintInfo::shared_copy() { return PrintInfo{}; }

std::optional<PrintableText> styled_text_from_html(std::string_view page) {
  if (page.empty()) return std::nullopt;
  return PrintableText{std::string(page)};
}

ImportedDocument import_document(const fs::path& source) {
  try {
    return {PrintableText{documents::html_of(source)}, ""};
  } catch (const std::exception& e) {
    return {std::nullopt, e.what()};
  }
}

bool run_print_operation(const PrintableText& text, double view_width, const PrintInfo& info) {
  if (info.job_disposition != PrintInfo::Disposition::Save || info.job_saving_path.empty()) return false;
  try {
    return print_with_chromium(text, view_width, info);
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace platform
