#include "platform/stores/photos.h"

#include <sys/stat.h>

#include <memory>
#include <string_view>

#include "base/files.h"
#include "base/log.h"
#include "platform/stores/sqlite_library.h"
#include "platform/system/sim_dir.h"

namespace platform::photos {
namespace {

namespace fs = std::filesystem;

fs::path index_file() { return library_folder() / "library.sqlite"; }

struct CloseDatabase {
  void operator()(sqlite3* db) const { sqlite().close_v2(db); }
};
struct FinalizeStatement {
  void operator()(sqlite3_stmt* s) const { sqlite().finalize(s); }
};
using Database = std::unique_ptr<sqlite3, CloseDatabase>;
using Statement = std::unique_ptr<sqlite3_stmt, FinalizeStatement>;

struct IndexError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

[[noreturn]] void fail(sqlite3* db, std::string_view what) {
  throw IndexError(std::string(what) + ": " + (db ? sqlite().errmsg(db) : "out of memory"));
}

Database open(int flags) {
  sqlite3* raw = nullptr;
  int rc = sqlite().open_v2(index_file().c_str(), &raw, flags, nullptr);
  Database db(raw);
  if (rc != SQLITE_OK) fail(raw, "Opening the photo index");
  sqlite().busy_timeout(raw, 5000);
  return db;
}

Statement prepare(sqlite3* db, std::string_view sql) {
  sqlite3_stmt* raw = nullptr;
  if (sqlite().prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr) != SQLITE_OK) {
    fail(db, "Reading the photo index");
  }
  return Statement(raw);
}

void exec(sqlite3* db, const char* sql) {
  if (sqlite().exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail(db, "Writing the photo index");
}

std::optional<double> real_or_none(sqlite3_stmt* s, int column) {
  if (sqlite().column_type(s, column) == SQLITE_NULL) return std::nullopt;
  return sqlite().column_double(s, column);
}

std::optional<std::string> text_or_none(sqlite3_stmt* s, int column) {
  if (sqlite().column_type(s, column) == SQLITE_NULL) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(sqlite().column_text(s, column)));
}

Asset asset_of(sqlite3_stmt* s) {
  Asset asset;
  asset.localIdentifier = text_or_none(s, 0).value_or("");
  asset.creationDate = real_or_none(s, 1);
  asset.mediaType = static_cast<MediaType>(sqlite().column_int(s, 2));
  asset.mediaSubtypes = static_cast<std::uint32_t>(sqlite().column_int64(s, 3));
  auto lat = real_or_none(s, 4);
  auto lon = real_or_none(s, 5);
  if (lat && lon) asset.location = Location{*lat, *lon};
  asset.file = text_or_none(s, 6);
  asset.downloadFails = sqlite().column_int(s, 7) != 0;
  return asset;
}

bool may_read() {
  auto a = authorizationStatus();
  return a == privacy::Authorization::authorized || a == privacy::Authorization::limited;
}

// A picture's file inside the library, or none for a name that would leave it.
std::optional<fs::path> picture_path(const std::string& file) {
  fs::path relative = fs::path(file).lexically_normal();
  if (file.empty() || relative.is_absolute() || relative.begin()->string() == "..") return std::nullopt;
  return library_folder() / relative;
}

}  // namespace

fs::path library_folder() { return sim_dir() / "photos"; }

privacy::Authorization authorizationStatus() { return privacy::status(privacy::Service::photos); }

privacy::Authorization requestAuthorization() { return privacy::request_photos_authorization(); }

std::vector<Asset> fetchAssets(const FetchOptions& options) {
  std::vector<Asset> found;
  if (!may_read() || !base::files::exists(index_file())) return found;
  // Only fixed fragments make up the statement; every value is bound.
  std::string sql =
      "SELECT localIdentifier, creationDate, mediaType, mediaSubtypes, latitude, longitude, file, downloadFails "
      "FROM assets WHERE 1";
  if (options.since) sql += " AND creationDate >= ?1";
  if (options.mediaType) sql += " AND mediaType = ?2";
  if (options.mediaSubtypesAny != 0) sql += " AND (mediaSubtypes & ?3) != 0";
  sql += " ORDER BY creationDate DESC, rowid DESC";
  if (options.fetchLimit > 0) sql += " LIMIT ?4";
  try {
    Database db = open(SQLITE_OPEN_READONLY);
    Statement s = prepare(db.get(), sql);
    if (options.since) sqlite().bind_double(s.get(), 1, *options.since);
    if (options.mediaType) sqlite().bind_int(s.get(), 2, static_cast<int>(*options.mediaType));
    if (options.mediaSubtypesAny != 0) sqlite().bind_int64(s.get(), 3, options.mediaSubtypesAny);
    if (options.fetchLimit > 0) sqlite().bind_int(s.get(), 4, options.fetchLimit);
    int rc;
    while ((rc = sqlite().step(s.get())) == SQLITE_ROW) found.push_back(asset_of(s.get()));
    if (rc != SQLITE_DONE) fail(db.get(), "Reading the photo index");
  } catch (const IndexError& e) {
    base::log::failed("Reading " + index_file().string(), e);
    return {};
  }
  return found;
}

std::optional<RgbBitmap> requestImage(const Asset& asset, int targetWidth, int targetHeight) {
  if (!asset.file || asset.downloadFails) return std::nullopt;
  auto path = picture_path(*asset.file);
  if (!path) return std::nullopt;
  return decode_fitting(*path, targetWidth, targetHeight);
}

void add_assets(const std::vector<Asset>& assets) {
  base::files::make_private_dir(library_folder());
  Database db = open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
  exec(db.get(),
       "CREATE TABLE IF NOT EXISTS assets ("
       " localIdentifier TEXT PRIMARY KEY, creationDate REAL, mediaType INTEGER NOT NULL,"
       " mediaSubtypes INTEGER NOT NULL DEFAULT 0, latitude REAL, longitude REAL, file TEXT,"
       " downloadFails INTEGER NOT NULL DEFAULT 0);"
       "CREATE INDEX IF NOT EXISTS assets_by_date ON assets (creationDate)");
  ::chmod(index_file().c_str(), 0600);
  exec(db.get(), "BEGIN IMMEDIATE");
  try {
    Statement s = prepare(db.get(), "INSERT INTO assets VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)");
    for (const Asset& a : assets) {
      sqlite().reset(s.get());
      sqlite().bind_text(s.get(), 1, a.localIdentifier.data(), static_cast<int>(a.localIdentifier.size()),
                        SQLITE_TRANSIENT);
      if (a.creationDate) sqlite().bind_double(s.get(), 2, *a.creationDate);
      else sqlite().bind_null(s.get(), 2);
      sqlite().bind_int(s.get(), 3, static_cast<int>(a.mediaType));
      sqlite().bind_int64(s.get(), 4, a.mediaSubtypes);
      if (a.location) {
        sqlite().bind_double(s.get(), 5, a.location->latitude);
        sqlite().bind_double(s.get(), 6, a.location->longitude);
      } else {
        sqlite().bind_null(s.get(), 5);
        sqlite().bind_null(s.get(), 6);
      }
      if (a.file) sqlite().bind_text(s.get(), 7, a.file->data(), static_cast<int>(a.file->size()), SQLITE_TRANSIENT);
      else sqlite().bind_null(s.get(), 7);
      sqlite().bind_int(s.get(), 8, a.downloadFails ? 1 : 0);
      if (sqlite().step(s.get()) != SQLITE_DONE) fail(db.get(), "Writing the photo index");
    }
    exec(db.get(), "COMMIT");
  } catch (...) {
    sqlite().exec(db.get(), "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace platform::photos
