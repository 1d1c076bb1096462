#include "mac/recent_documents.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <stdexcept>

#include "base/clock.h"
#include "base/decimal.h"
#include "base/file_times.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "mac/file_text.h"
#include "mac/script_output.h"
#include "mac/time_spans.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace detail {

const char* const _NOTES_SCRIPT = R"as(-- notes recent
on run argv
  set cutoff to (current date) - ((item 1 of argv) as integer)
  set found to ""
  tell application "Notes"
    repeat with aNote in (every note whose modification date > cutoff)
      if not (password protected of aNote) then
        set found to found & (id of aNote) & tab & ((current date) - (modification date of aNote)) & tab & (name of aNote) & tab & (plaintext of aNote) & (ASCII character 30)
      end if
    end repeat
  end tell
  return found
end run)as";

const char* const _DOCUMENTS =
    R"q((kMDItemContentTypeTree == "public.text" || kMDItemContentTypeTree == "public.composite-content") && kMDItemContentTypeTree != "public.source-code" && kMDItemContentTypeTree != "public.json" && kMDItemContentTypeTree != "public.xml" && kMDItemContentTypeTree != "public.yaml")q";

namespace {

constexpr const char* _SKIPPED[] = {"/.", "/node_modules/", "/site-packages/", "/venv/", "/build/",
                                    "/dist/", "/DerivedData/", "/__pycache__/"};
constexpr const char* _CLOUDS[] = {"/Library/Mobile Documents/", "/Library/CloudStorage/"};

}  // namespace

bool _kept_path(const std::filesystem::path& path) {
  const std::string home = base::files::home().string();
  const std::string text = path.string();
  if (!text.starts_with(home + "/")) return false;
  const std::string inside = text.substr(home.size());  // from the "/" after the home folder
  for (const char* part : _SKIPPED)
    if (inside.find(part) != std::string::npos) return false;
  if (!inside.starts_with("/Library/")) return true;
  return std::any_of(std::begin(_CLOUDS), std::end(_CLOUDS),
                     [&](const char* cloud) { return inside.starts_with(cloud); });
}

}  // namespace detail

namespace {

namespace fs = std::filesystem;

// A number as the dynamic language's float() reads it: surrounding white space allowed.
double number_from(const std::string& text) {
  const std::string trimmed = base::text::strip(text);
  std::size_t used = 0;
  double value = 0;
  try {
    value = std::stod(trimmed, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  if (trimmed.empty() || used != trimmed.size() || !std::isfinite(value))
    throw std::invalid_argument("could not convert string to float: '" + text + "'");
  return value;
}

std::vector<core::DocumentRow> note_rows(int days) {
  const std::string out = detail::program_output(
      "/usr/bin/osascript", {"-e", detail::_NOTES_SCRIPT, std::to_string(static_cast<long long>(days * DAY))},
      NOTES_TIMEOUT, "Notes");
  const double now = base::clock().time();
  std::vector<core::DocumentRow> rows;
  for (const auto& parts : detail::script_records(out, 4)) {
    if (parts.size() != 4 || base::text::strip(parts[3]).empty()) continue;
    const double modified = now - number_from(parts[1]);
    rows.push_back({"Notes", "note:" + parts[0], std::to_string(static_cast<long long>(std::nearbyint(modified / 60))),
                    parts[2], modified, parts[3]});
  }
  return rows;
}

struct Candidate {
  fs::path path;
  double modified = 0;
};

// The documents Spotlight finds changed since the start of the day `days` - 1 days ago that are
// kept, newest first, at most 3 of a folder and `count` in all.
std::vector<Candidate> changed_documents(int days, int count) {
  const std::string query = fmt::format("kMDItemFSContentChangeDate >= $time.today(-{}) && ({})",
                                        std::max(0, days - 1), detail::_DOCUMENTS);
  const base::ProcessResult ran = platform::run_program(
      "/usr/bin/mdfind", {"-onlyin", base::files::home().string(), query}, SPOTLIGHT_TIMEOUT);
  if (ran.timed_out) throw std::runtime_error(fmt::format("Spotlight did not answer in {} seconds", SPOTLIGHT_TIMEOUT));
  std::vector<Candidate> found;
  for (const std::string& line : base::text::split(ran.out, "\n")) {
    if (line.empty() || !detail::_kept_path(line)) continue;
    std::error_code ec;
    if (!fs::is_regular_file(line, ec)) continue;
    const auto size = fs::file_size(line, ec);
    auto modified = base::files::modified_time(line);
    if (ec || size >= DOCUMENT_BYTES || !modified) continue;
    found.push_back({line, *modified});
  }
  std::stable_sort(found.begin(), found.end(),
                   [](const Candidate& a, const Candidate& b) { return a.modified > b.modified; });
  std::map<fs::path, std::size_t> per_folder;
  std::vector<Candidate> kept;
  for (auto& candidate : found) {
    if (static_cast<int>(kept.size()) >= count) break;
    if (++per_folder[candidate.path.parent_path()] > DOCUMENTS_PER_FOLDER) continue;
    kept.push_back(std::move(candidate));
  }
  return kept;
}

}  // namespace

std::vector<core::DocumentRow> recent_documents(int days, int count) {
  std::vector<core::DocumentRow> rows;
  try {
    rows = note_rows(days);
  } catch (const std::exception& e) {
    base::log::line(fmt::format("Reading Notes failed: {}", e.what()));
  }
  for (const Candidate& document : changed_documents(days, count)) {
    auto text = _file_text(document.path);
    if (!text || base::text::strip(*text).empty()) continue;
    rows.push_back({"File", document.path.string(), base::shortest_decimal(document.modified),
                    document.path.filename().string(), document.modified,
                    base::text::slice(*text, 0, static_cast<long>(DOCUMENT_CHARACTERS))});
  }
  return rows;
}

}  // namespace mac
