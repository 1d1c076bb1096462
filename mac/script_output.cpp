#include "mac/script_output.h"

#include <fmt/format.h>

#include <stdexcept>

#include "base/text.h"
#include "platform/system/system_programs.h"

namespace mac::detail {

std::string program_output(std::string_view macos_path, const std::vector<std::string>& args, double timeout,
                           std::string_view what) {
  const base::ProcessResult ran = platform::run_program(macos_path, args, timeout);
  if (ran.timed_out) throw std::runtime_error(fmt::format("{} did not answer in {} seconds", what, timeout));
  if (!ran.ok()) {
    std::string said = base::text::strip(base::text::valid_utf8(ran.err));
    throw std::runtime_error(said.empty() ? fmt::format("{} failed with status {}", macos_path, ran.exit_code)
                                          : said);
  }
  return base::text::valid_utf8(ran.out);
}

std::vector<std::vector<std::string>> script_records(const std::string& output, std::size_t fields) {
  std::vector<std::vector<std::string>> records;
  for (const std::string& record : base::text::split(output, "\x1e")) {
    const std::size_t start = record.find_first_not_of("\r\n");
    if (start == std::string::npos) continue;
    const std::string trimmed = record.substr(start, record.find_last_not_of("\r\n") - start + 1);
    std::vector<std::string> parts;
    std::size_t from = 0;
    while (parts.size() + 1 < fields) {
      const std::size_t tab = trimmed.find('\t', from);
      if (tab == std::string::npos) break;
      parts.push_back(trimmed.substr(from, tab - from));
      from = tab + 1;
    }
    parts.push_back(trimmed.substr(from));
    records.push_back(std::move(parts));
  }
  return records;
}

}  // namespace mac::detail
