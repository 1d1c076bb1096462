#include "mac/browser_history.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <future>
#include <stdexcept>
#include <system_error>
#include <unordered_map>

#include "base/clock.h"
#include "base/files.h"
#include "base/temporary_folder.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "core/settings.h"
#include "mac/local_data.h"
#include "mac/protected_database.h"
#include "mac/time_spans.h"
#include "platform/system/temporary_directory.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t WINDOWS_EPOCH_OFFSET = 11644473600;  // 1601-01-01 to 1970-01-01, seconds
constexpr int COPY_BUSY_MS = 5000;

// Chromium keeps times as microseconds since 1601; every row is compared in that base.
std::int64_t chromium_time(double epoch) {
  return static_cast<std::int64_t>((epoch + WINDOWS_EPOCH_OFFSET) * 1e6);
}
double epoch_time(std::int64_t chromium) {
  return static_cast<double>(chromium) / 1e6 - WINDOWS_EPOCH_OFFSET;
}

// "contains" through LIKE: the search's own "%" and "_" are letters, not wildcards.
std::string contains_pattern(const std::string& search) {
  std::string pattern = "%";
  for (char c : search) {
    if (c == '%' || c == '_' || c == '\\') pattern += '\\';
    pattern += c;
  }
  return pattern + "%";
}

// Rows whose time is not a number are left out in the queries themselves, so that none takes a
// place of the limit.
constexpr const char* VISITS_SQL = R"sql(
SELECT url, title, url, last_visit_time FROM urls
WHERE last_visit_time >= ? AND typeof(last_visit_time) = 'integer'
  AND (url LIKE ? ESCAPE '\' OR title LIKE ? ESCAPE '\')
ORDER BY last_visit_time DESC
LIMIT ?)sql";

constexpr const char* DOWNLOADS_SQL = R"sql(
SELECT target_path, target_path,
       CASE WHEN tab_url IS NULL OR tab_url = '' THEN referrer ELSE tab_url END, start_time
FROM downloads
WHERE start_time >= ? AND typeof(start_time) = 'integer'
  AND (target_path LIKE ? ESCAPE '\' OR tab_url LIKE ? ESCAPE '\')
ORDER BY start_time DESC
LIMIT ?)sql";

constexpr const char* _SAFARI_SQL = R"sql(
SELECT history_visits.visit_time, history_visits.title, history_items.url
FROM history_visits JOIN history_items ON history_items.id = history_visits.history_item
WHERE history_visits.visit_time > ?
  AND typeof(history_visits.visit_time) IN ('integer', 'real') AND
      (history_items.url LIKE ? ESCAPE '\' OR history_visits.title LIKE ? ESCAPE '\')
ORDER BY history_visits.visit_time DESC
LIMIT ?)sql";

// A row before the merge: its key (an address or a saved file's path) and its time in
// Chromium's base.
struct Found {
  std::string key;
  std::int64_t time = 0;
  std::string browser;
  std::string title;
  std::string address;
};

struct Query {
  std::string kind;
  std::string search;
  std::int64_t cutoff = 0;
  int count = 0;
};

// Every bookmark of a Bookmarks file the search picks, named by its folder. The walk keeps its
// own stack: the file is outside data, and its nesting must not be able to use up the call
// stack.
std::vector<Found> bookmarks_in(const fs::path& file, const std::string& browser,
                                const Query& query) {
  auto text = base::files::read(file);
  if (!text) throw std::runtime_error("cannot open the file");
  base::Json json = base::parse_json(*text);
  if (!json.is_object() || !json.contains("roots") || !json["roots"].is_object())
    throw std::runtime_error("no bookmark roots");
  std::string search = base::text::casefold(query.search);

  struct Pending {
    const base::Json* node;
    std::string folder;  // the folder the node is in
    bool root;
  };
  std::vector<Pending> pending;
  auto name_of = [](const base::Json& node) {
    return node.contains("name") && node["name"].is_string() ? node["name"].get<std::string>()
                                                             : std::string();
  };
  auto push_children = [&](const base::Json& node, const std::string& folder) {
    if (!node.contains("children") || !node["children"].is_array()) return;
    const auto& children = node["children"];
    for (auto it = children.rbegin(); it != children.rend(); ++it)
      if (it->is_object()) pending.push_back({&*it, folder, false});
  };
  for (const auto& [key, root] : json["roots"].items())
    if (root.is_object()) pending.push_back({&root, "", true});
  // Walked in the file's order, so that equal times keep it.
  std::reverse(pending.begin(), pending.end());

  std::vector<Found> found;
  while (!pending.empty()) {
    Pending at = std::move(pending.back());
    pending.pop_back();
    const base::Json& node = *at.node;
    std::string type = node.contains("type") && node["type"].is_string()
                           ? node["type"].get<std::string>()
                           : std::string();
    if (type == "url") {
      std::string url =
          node.contains("url") && node["url"].is_string() ? node["url"].get<std::string>() : "";
      std::string title = at.folder + ": " + name_of(node);
      if (base::text::casefold(title + " " + url).find(search) == std::string::npos) continue;
      std::int64_t added = 0;
      if (node.contains("date_added")) {
        const auto& value = node["date_added"];
        if (value.is_string()) {
          try {
            added = std::stoll(value.get<std::string>());
          } catch (const std::exception&) {
          }
        } else if (value.is_number_integer()) {
          added = value.get<std::int64_t>();
        }
      }
      found.push_back({url, added, browser, title, url});
      continue;
    }
    // A root's children are in the root itself; deeper down, a folder's children are in its
    // parent's folder and then its own name.
    std::string children_folder = at.root ? name_of(node) : at.folder + "/" + name_of(node);
    push_children(node, children_folder);
  }
  return found;
}

// The visits or downloads of one profile's History, read from a copy in a private folder of
// its own: the running browser keeps the file locked and its latest rows in the write-ahead
// log beside it. The copy goes on every way out.
std::vector<Found> history_in(const fs::path& file, const std::string& browser,
                              const Query& query) {
  base::files::TemporaryFolder copy(platform::temporary_directory(), "kelbrin-history-");
  fs::copy_file(file, copy.path() / "History");
  fs::path wal = file;
  wal += "-wal";
  std::error_code missing;
  if (fs::exists(wal, missing)) fs::copy_file(wal, copy.path() / "History-wal");
  SqlRows rows;
  {
    // Opened for writing, as the copy is ours: only so does SQLite take in its log.
    memory::Database db(copy.path() / "History", COPY_BUSY_MS);
    // The copy is thrown away: folding its log into it on close would only write and sync
    // pages nobody reads again.
    sqlite3_db_config(db.handle(), SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    db.exec("PRAGMA mmap_size = 268435456");
    std::string pattern = contains_pattern(query.search);
    rows = query_rows(db, query.kind == "visits" ? VISITS_SQL : DOWNLOADS_SQL,
                      {query.cutoff, pattern, pattern, std::int64_t{query.count}});
  }
  std::vector<Found> found;
  for (const auto& row : rows) {
    auto key = text_at(row, 0), title = text_at(row, 1), address = text_at(row, 2);
    auto time = integer_at(row, 3);
    if (!key || !title || !address || !time) continue;
    found.push_back({*key, *time, browser, *title, *address});
  }
  return found;
}

// Safari's visits, each one its own entry.
std::vector<Found> safari_visits(const Query& query, int days) {
  double cutoff = base::clock().time() - APPLE_EPOCH - days * DAY;
  std::string pattern = contains_pattern(query.search);
  std::vector<Found> found;
  for (const auto& row : detail::_read_protected(SAFARI_HISTORY(), _SAFARI_SQL,
                                                 {cutoff, pattern, pattern,
                                                  std::int64_t{query.count}})) {
    auto time = number_at(row, 0);
    auto title = text_at(row, 1), url = text_at(row, 2);
    if (!time || !title || !url) continue;
    found.push_back({"", chromium_time(*time + APPLE_EPOCH), "Safari", *title, *url});
  }
  return found;
}

bool kept_closed(const std::error_code& error) {
  return error == std::errc::permission_denied || error == std::errc::operation_not_permitted;
}

}  // namespace

fs::path SAFARI_HISTORY() { return base::files::home() / "Library" / "Safari" / "History.db"; }

std::vector<fs::path> list_directory(const fs::path& folder) {
  std::vector<fs::path> entries;
  for (const auto& entry : fs::directory_iterator(folder)) entries.push_back(entry.path());
  return entries;
}

namespace detail {

const std::vector<Chromium>& _CHROMIUMS() {
  static const std::vector<Chromium> browsers{
      {"Chrome", "Google/Chrome"},
      {"Chrome Beta", "Google/Chrome Beta"},
      {"Arc", "Arc/User Data"},
      {"Brave", "BraveSoftware/Brave-Browser"},
      {"Edge", "Microsoft Edge"},
      {"Vivaldi", "Vivaldi"},
      {"Chromium", "Chromium"},
  };
  return browsers;
}

BrowserRows _browser_rows(const std::string& search, int days, int count, const std::string& kind,
                          const ListDirectory& list) {
  if (kind != "visits" && kind != "bookmarks" && kind != "downloads")
    throw std::invalid_argument("No browser history of the kind " + kind);
  Query query{kind, search, chromium_time(base::clock().time() - days * DAY), count};
  fs::path support = base::files::home() / "Library" / "Application Support";

  BrowserRows result;
  struct Source {
    std::string browser;
    fs::path file;
  };
  std::vector<Source> sources;
  for (const auto& browser : _CHROMIUMS()) {
    std::vector<fs::path> profiles;
    try {
      profiles = list(support / browser.folder);
    } catch (const fs::filesystem_error& e) {
      if (kept_closed(e.code())) result.kept_out.push_back(browser.name);
      continue;
    } catch (const std::exception&) {
      continue;
    }
    std::sort(profiles.begin(), profiles.end());
    for (const auto& profile : profiles) {
      fs::path file = profile / (kind == "bookmarks" ? "Bookmarks" : "History");
      std::error_code error;
      if (fs::is_regular_file(file, error)) sources.push_back({browser.name, std::move(file)});
    }
  }

  // Each profile is copied and read on a thread of its own: a heavy user's profiles are
  // several large files, and reading them one after the other kept the answer waiting on
  // the disk and SQLite in turn. They are merged in the listed order all the same.
  std::vector<std::future<std::vector<Found>>> reads;
  reads.reserve(sources.size());
  for (const auto& source : sources)
    reads.push_back(std::async(std::launch::async, [&source, &query] {
      try {
        return query.kind == "bookmarks" ? bookmarks_in(source.file, source.browser, query)
                                         : history_in(source.file, source.browser, query);
      } catch (const std::exception& e) {
        base::log::line(fmt::format("Could not read {}: {}", source.file.string(), e.what()));
        return std::vector<Found>{};
      }
    }));

  std::unordered_map<std::string, Found> latest;
  std::vector<std::string> order;  // keys as first found, so that equal times keep an order
  for (auto& read : reads) {
    for (auto& row : read.get()) {
      auto [it, added] = latest.try_emplace(row.key, row);
      if (added) order.push_back(row.key);
      else if (row.time > it->second.time) it->second = std::move(row);
    }
  }

  std::vector<Found> all;
  all.reserve(order.size());
  for (const auto& key : order) all.push_back(std::move(latest[key]));
  if (kind == "visits") {
    auto safari = safari_visits(query, days);
    all.insert(all.end(), std::make_move_iterator(safari.begin()),
               std::make_move_iterator(safari.end()));
  }
  std::stable_sort(all.begin(), all.end(),
                   [](const Found& a, const Found& b) { return a.time > b.time; });
  if (count >= 0 && all.size() > static_cast<std::size_t>(count)) all.resize(count);
  for (auto& row : all)
    result.rows.push_back(
        {epoch_time(row.time), std::move(row.browser), std::move(row.title), std::move(row.address)});
  return result;
}

}  // namespace detail

std::vector<std::string> browser_history(const std::string& search, int days, int count,
                                         const std::string& kind, const ListDirectory& list) {
  auto found = detail::_browser_rows(search, days, count, kind, list);
  std::string access = found.kept_out.empty()
                           ? "allowed"
                           : "blocked for " + base::text::join(found.kept_out, ", ");
  if (core::settings()->value("browser_history", "") != access)
    core::save_config_or_log(base::Json{{"browser_history", access}});
  std::vector<std::string> lines;
  for (const auto& row : found.rows)
    lines.push_back(fmt::format("{} · {} · {} · {}", row.browser,
                                base::format_local(row.time, "%a %d %b %Y %H:%M"), row.title,
                                row.address));
  return lines;
}

}  // namespace mac
