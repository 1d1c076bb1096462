#include "vimbry/tools/places/files.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "platform/documents/document_reader.h"
#include "platform/documents/pdf_document.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "platform/system/file_metadata.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/text_part.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;
namespace fs = std::filesystem;

constexpr std::string_view mdfind = "/usr/bin/mdfind";
constexpr std::size_t datesRead = 300;
constexpr std::size_t recentListed = 20;
constexpr std::size_t foundListed = 10;
// The distant past of the system's dates (the first day of the year 1), for a file whose date
// cannot be read: it sorts last.
constexpr double distantPast = -62135596800.0;
// Build output and application bundles are no documents of the user's recent work.
constexpr std::array<std::string_view, 3> notRecent{"/build/", "/dist/", ".app/"};

std::string homeFolder() {
  std::string home = base::files::home().string();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  return home;
}

bool allowedIn(std::string_view path, std::string_view home) {
  const std::string under = std::string(home) + "/";
  if (!path.starts_with(under)) return false;
  const bool inCloud = std::any_of(FindFiles::clouds.begin(), FindFiles::clouds.end(), [&](std::string_view cloud) {
    return path.starts_with(std::string(home) + std::string(cloud));
  });
  for (std::string_view fragment : FindFiles::skipped) {
    if (fragment == "/Library/" && inCloud) continue;
    if (path.find(fragment) != std::string_view::npos) return false;
  }
  return true;
}

// The lines mdfind printed, each a path, empty ones dropped, whatever its exit status. Only its
// standard output is read: an error line may itself begin with the home folder's path, and it
// is no file.
std::vector<std::string> spotlight(const std::string& query) {
  std::vector<std::string> paths;
  for (std::string& line : base::text::split(
           base::text::valid_utf8(outputOf(std::string(mdfind), {"-onlyin", homeFolder(), query})), "\n")) {
    if (!line.empty()) paths.push_back(std::move(line));
  }
  return paths;
}

std::string lastComponent(const std::string& path) {
  fs::path written(path);
  if (written.filename().empty()) written = written.parent_path();
  return written.filename().string();
}

struct Found {
  std::string path;
  double date = distantPast;
};

// The first listed paths, newest first, equal dates in the order found, as lines
// "- <path> (<date>)".
std::string listed(std::vector<Found> found, std::size_t count, const platform::DateFormatter& format) {
  std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) { return a.date > b.date; });
  if (found.size() > count) found.resize(count);
  std::vector<std::string> lines;
  for (const Found& file : found) lines.push_back("- " + file.path + " (" + format.string(file.date) + ")");
  return base::text::join(lines, "\n");
}

platform::DateFormatter dates(platform::DateStyle time) {
  return platform::DateFormatter::from_styles(platform::DateStyle::medium, time, inHebrew ? "he" : "en",
                                              platform::Calendar::current());
}

// "~" expanded, made absolute as a file URL is, "." and ".." resolved.
std::string standardised(const std::string& written) {
  fs::path path = base::files::expand(written);
  std::error_code ec;
  if (path.is_relative()) path = fs::absolute(path, ec);
  std::string normal = path.lexically_normal().string();
  while (normal.size() > 1 && normal.back() == '/') normal.pop_back();
  return normal;
}

std::optional<std::string> documentText(const std::string& path) {
  if (base::text::lower(fs::path(path).extension().string()) == ".pdf") {
    std::optional<std::string> bytes = base::files::read(path);
    if (!bytes) return std::nullopt;
    std::optional<platform::PDFDocument> document = platform::PDFDocument::with_data(std::move(*bytes));
    if (!document) return std::nullopt;
    return document->string();
  }
  std::optional<platform::AttributedString> document = platform::read_document(path);
  if (!document) return std::nullopt;
  return document->string();
}

std::string readFile(const std::string& written, std::optional<long long> from) {
  doing("Reading the file…", "קורא את הקובץ…");
  std::optional<std::string> path = FindFiles::admitted(standardised(written));
  if (!path) return say("That file can't be read.", "אי אפשר לקרוא את הקובץ הזה.");
  std::optional<std::string> text = documentText(*path);
  if (!text || text->empty()) return say("Could not read that file.", "לא הצלחתי לקרוא את הקובץ.");
  return tools::textPart(*text, from);
}

}  // namespace

fm::GenerationSchema RecentFilesArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("days", "How many days back, 1 for today", fm::Schema::integer(), true),
       fm::Schema::property("search", "A word in the file's name, to narrow them", fm::Schema::string(), true)}));
}

RecentFilesArguments RecentFilesArguments::from(const fm::GeneratedContent& content) {
  return {content.optionalInteger("days"), content.optionalText("search")};
}

fm::GenerationSchema FindFilesArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("query",
                            "Words of the file's name or of what is in it, like: contract Dana, or kind:pdf invoice",
                            fm::Schema::string()),
       fm::Schema::property("read", "A path found by an earlier search, to read its text", fm::Schema::string(), true),
       fm::Schema::property("from",
                            "Where in the file to read from, for a long file's next part: the number its last part gave",
                            fm::Schema::integer(), true)}));
}

FindFilesArguments FindFilesArguments::from(const fm::GeneratedContent& content) {
  return {content.text("query"), content.optionalText("read"), content.optionalInteger("from")};
}

bool FindFiles::allowed(std::string_view path) { return allowedIn(path, homeFolder()); }

std::optional<std::string> FindFiles::admitted(std::string_view path) {
  if (!allowed(path)) return std::nullopt;
  std::error_code ec;
  const fs::path real = fs::canonical(fs::path(path), ec);
  if (ec) {
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return std::string(path);
    return std::nullopt;
  }
  std::error_code homeError;
  const fs::path realHome = fs::weakly_canonical(homeFolder(), homeError);
  if (homeError || !allowedIn(real.string(), realHome.string())) return std::nullopt;
  return real.string();
}

std::string FindFiles::call(const FindFilesArguments& arguments) {
  fetched = true;
  const std::string read = base::text::strip_chars(arguments.read.value_or(""), " \t");
  if (!read.empty()) return readFile(read, arguments.readFrom);
  doing("Searching your files…", "מחפש בקבצים שלך…");
  std::vector<Found> found;
  for (std::string& path : spotlight(arguments.query)) {
    if (found.size() == datesRead) break;
    if (!admitted(path)) continue;
    const double date = platform::content_modification_date(path).value_or(distantPast);
    found.push_back({std::move(path), date});
  }
  if (found.empty()) return say("No files like that.", "לא נמצאו קבצים כאלה.");
  return listed(std::move(found), foundListed, dates(platform::DateStyle::none));
}

std::string RecentFiles::call(const RecentFilesArguments& arguments) {
  doing("Looking at your recent files…", "בודק את הקבצים האחרונים…");
  const long long offset = !arguments.days ? 2 : *arguments.days < 2 ? 0 : std::min<long long>(*arguments.days, 60) - 1;
  const std::string filter = base::text::strip_chars(arguments.search.value_or(""), " \t");
  const std::string days = std::to_string(offset);
  const std::string query = "(kMDItemLastUsedDate >= $time.today(-" + days +
                            ") || kMDItemFSContentChangeDate >= $time.today(-" + days +
                            ")) && kMDItemContentTypeTree == public.content";
  std::vector<Found> found;
  for (std::string& path : spotlight(query)) {
    if (found.size() == datesRead) break;
    const bool built = std::any_of(notRecent.begin(), notRecent.end(), [&](std::string_view fragment) {
      return path.find(fragment) != std::string::npos;
    });
    if (built || !holds(lastComponent(path), filter) || !FindFiles::admitted(path)) continue;
    double date = distantPast;
    if (std::optional<platform::MetadataItem> item = platform::MetadataItem::with_path(path)) {
      for (std::string_view attribute : {platform::kMDItemLastUsedDate, platform::kMDItemFSContentChangeDate}) {
        if (std::optional<double> value = item->date(attribute)) date = std::max(date, *value);
      }
    }
    found.push_back({std::move(path), date});
  }
  if (found.empty()) return say("No files opened or changed then.", "לא נפתחו או השתנו קבצים בזמן הזה.");
  return listed(std::move(found), recentListed, dates(platform::DateStyle::short_style));
}

}  // namespace vimbry::places
