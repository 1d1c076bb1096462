#include "memory/browser.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <set>
#include <system_error>

#include "base/clock.h"
#include "base/devtools_port.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/free_names.h"
#include "base/log.h"
#include "base/url.h"
#include "base/uuid.h"
#include "memory/sqlite.h"
#include "platform/browser/chrome.h"
#include "platform/system/process_info.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"

namespace memory {
namespace {

constexpr std::string_view LOOPBACK = "127.0.0.1";
constexpr std::string_view PROFILE_FILE = "orvessa-profile.json";
constexpr std::string_view DOWNLOADS = "Orvessa Downloads";
constexpr double START_LIMIT = 20;
constexpr double START_POLL = 0.1;
constexpr int BACKUP_PAGES = 256;
constexpr double BACKUP_PAUSE = 0.25;
constexpr double BACKUP_LIMIT = 10;

// What a profile copy never holds: caches, histories, crash reports, extensions, session files
// and the locks of the Chrome that owns the original.
const std::set<std::string, std::less<>> LEFT_OUT = {
    "LOCK", "Cache", "History", "Crashpad", "GPUCache", "Sessions", "lockfile", "DawnCache",
    "Extensions", "ShaderCache", "GrShaderCache", "SingletonLock", "BrowserMetrics",
    "SingletonCookie", "SingletonSocket", "Code Cache", "Extension State", "History-journal"};
// What a profile copy takes from the top of the profile folder: sign-in state and site storage.
const std::set<std::string, std::less<>> KEPT_AT_TOP = {
    "Cookies", "Network", "Storage", "IndexedDB", "WebStorage", "Preferences",
    "TransportSecurity", "Web Data", "Login Data", "Trust Tokens", "Local Storage",
    "Cookies-journal", "Session Storage", "Account Web Data", "Web Data-journal",
    "Login Data-journal", "Secure Preferences", "Trust Tokens-journal", "Login Data For Account",
    "Login Data For Account-journal"};

const std::string SQLITE_ERROR_TEXT =
    "Chrome's profile database could not be copied. Try again when Chrome is idle.";

std::string profile_id(const fs::path& folder) {
  return base::digest::sha256_hex(folder.string()).substr(0, 20);
}

bool is_sqlite_file(const fs::path& file) {
  static constexpr std::string_view HEADER{"SQLite format 3\0", 16};
  std::ifstream in(file, std::ios::binary);
  std::array<char, 16> head{};
  if (!in.read(head.data(), head.size())) return false;
  return std::string_view(head.data(), head.size()) == HEADER;
}

// SQLite's online backup takes every committed transaction, those still in the write-ahead
// log included, while the user's Chrome keeps the database open; a byte copy would not.
void backup_database(const fs::path& source, const fs::path& destination) {
  Database from(source, 3000, /*read_only=*/true);
  base::files::write_atomic(destination, "", 0600);
  Database to(destination, 3000);
  sqlite3_backup* backup = sqlite3_backup_init(to.handle(), "main", from.handle(), "main");
  if (backup == nullptr)
    throw DatabaseError(sqlite3_extended_errcode(to.handle()), sqlite3_errmsg(to.handle()));
  const double began = base::clock().monotonic();
  int rc = SQLITE_OK;
  while (true) {
    rc = sqlite3_backup_step(backup, BACKUP_PAGES);
    if (rc == SQLITE_DONE) break;
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
      base::clock().sleep(BACKUP_PAUSE);
    } else if (rc != SQLITE_OK) {
      break;
    }
    if (base::clock().monotonic() - began > BACKUP_LIMIT) {
      sqlite3_backup_finish(backup);
      throw BrowserError("Chrome's profile database stayed busy. Try again when Chrome is idle.");
    }
  }
  sqlite3_backup_finish(backup);
  if (rc != SQLITE_DONE) throw DatabaseError(rc, sqlite3_errstr(rc));
}

void copy_times(const fs::path& source, const fs::path& destination) {
  struct stat info {};
  if (::lstat(source.c_str(), &info) != 0) return;
  const timespec times[2] = {info.st_atim, info.st_mtim};
  ::utimensat(AT_FDCWD, destination.c_str(), times, 0);
}

// One file of a profile copy, ending 0600.
void copy_profile_file(const fs::path& source, const fs::path& destination) {
  if (fs::is_symlink(fs::symlink_status(source)))
    throw BrowserError("A profile contains a symbolic link; it was not imported.");
  if (is_sqlite_file(source)) {
    backup_database(source, destination);
  } else {
    fs::copy_file(source, destination, fs::copy_options::none);
    fs::permissions(destination, fs::status(source).permissions());
    copy_times(source, destination);
  }
  fs::permissions(destination, fs::perms::owner_read | fs::perms::owner_write);
}

bool left_out(const fs::directory_entry& entry) {
  const std::string name = entry.path().filename().string();
  return LEFT_OUT.contains(name) || name.ends_with("-wal") || name.ends_with("-shm") ||
         entry.is_symlink();
}

void copy_profile_tree(const fs::path& source, const fs::path& destination, bool top) {
  fs::create_directory(destination);
  std::vector<fs::directory_entry> entries(fs::directory_iterator(source), {});
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    if (left_out(entry)) continue;
    const std::string name = entry.path().filename().string();
    if (top && !KEPT_AT_TOP.contains(name)) continue;
    if (entry.is_directory()) {
      copy_profile_tree(entry.path(), destination / name, false);
    } else if (entry.is_regular_file()) {
      copy_profile_file(entry.path(), destination / name);
    }
  }
}

void make_folders_private(const fs::path& root) {
  fs::permissions(root, fs::perms::owner_all);
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_directory() && !entry.is_symlink()) fs::permissions(entry.path(), fs::perms::owner_all);
}

std::string folder_name(const ProfileChoice& profile) {
  return profile.fresh ? profile.source : fs::path(profile.source).filename().string();
}

// "/Applications/Google Chrome.app" for the executable inside it.
std::string containing_bundle(const fs::path& binary) {
  const std::string text = binary.string();
  auto at = text.find(".app/");
  return at == std::string::npos ? text : text.substr(0, at + 4);
}

}  // namespace

fs::path ROOT() { return base::files::expand("~/Library/Application Support/Quillane/Browser"); }
fs::path CHROME_ROOT() { return base::files::expand("~/Library/Application Support/Google/Chrome"); }

const ProfileChoice FRESH{"fresh", "New profile", "New profile (no sign-ins)", "Default", true};

std::vector<ProfileChoice> profiles(const fs::path& root) {
  std::vector<ProfileChoice> out;
  std::error_code ec;
  const fs::path resolved = fs::canonical(root, ec);
  if (ec) return out;
  auto text = base::files::read(resolved / "Local State");
  if (!text) return out;
  auto state = base::try_parse_json(*text);
  if (!state || !state->is_object() || !state->contains("profile") || !(*state)["profile"].is_object())
    return out;
  const base::Json& profile = (*state)["profile"];
  if (!profile.contains("info_cache") || !profile["info_cache"].is_object()) return out;
  std::vector<std::string> names;
  for (const auto& [name, info] : profile["info_cache"].items()) names.push_back(name);
  std::sort(names.begin(), names.end());
  for (const auto& folder : names) {
    if (folder.empty() || folder == "." || folder == ".." || folder.find('/') != std::string::npos)
      continue;
    const fs::path path = resolved / folder;
    if (fs::is_symlink(fs::symlink_status(path, ec)) || !fs::is_directory(path, ec)) continue;
    const base::Json& info = profile["info_cache"][folder];
    std::string name = folder;
    if (info.is_object() && info.contains("name") && info["name"].is_string())
      name = info["name"].get<std::string>();
    out.push_back({profile_id(path), name, name + " (" + folder + ")", path.string(), false});
  }
  return out;
}

void import_profile(const ProfileChoice& profile, const fs::path& destination) {
  if (fs::exists(fs::symlink_status(destination))) return;
  const fs::path parent = destination.parent_path();
  if (!fs::exists(parent)) base::files::make_private_dir(parent);
  if (profile.fresh) {
    fs::create_directory(destination);
    fs::permissions(destination, fs::perms::owner_all);
    return;
  }
  const fs::path source(profile.source);
  const fs::path staging =
      parent / (destination.filename().string() + ".import-" + base::uuid_hex());
  fs::create_directory(staging);
  fs::permissions(staging, fs::perms::owner_all);
  struct RemoveStaging {
    fs::path path;
    ~RemoveStaging() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{staging};
  try {
    copy_profile_file(source.parent_path() / "Local State", staging / "Local State");
    copy_profile_tree(source, staging / source.filename(), /*top=*/true);
    make_folders_private(staging);
    base::Json record = base::Json::object();
    record["directory"] = source.filename().string();
    record["name"] = profile.name;
    base::files::write_atomic(staging / PROFILE_FILE, base::dump(record), 0600);
    base::files::rename_no_replace(staging, destination);
  } catch (const DatabaseError&) {
    throw BrowserError(SQLITE_ERROR_TEXT);
  }
}

std::string public_url(std::string_view url) {
  auto parts = base::url::parse(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty() ||
      !parts->user.empty() || !parts->password.empty())
    throw BrowserError(
        "Use a complete http:// or https:// page address without embedded credentials.");
  return std::string(url);
}

base::Json DownloadRecord::to_json() const {
  base::Json out = base::Json::object();
  out["id"] = id;
  out["name"] = name;
  out["frame"] = frame;
  out["status"] = status;
  out["received"] = received;
  if (path) out["path"] = *path;
  return out;
}

Browser::Browser(fs::path data, ProfileChoice profile, fs::path binary, bool headless)
    : data_(fs::weakly_canonical(data)),
      profile_(std::move(profile)),
      binary_(fs::weakly_canonical(binary)),
      headless_(headless),
      download_dir_(data_ / DOWNLOADS) {}

std::shared_ptr<Connection> Browser::connection() const {
  std::lock_guard guard(lock_);
  return connection_;
}

std::optional<pid_t> Browser::owner() const {
  const std::string data_argument = "--user-data-dir=" + data_.string();
  for (const auto& process : platform::running_processes()) {
    std::error_code ec;
    const fs::path executable = fs::canonical(process.executable, ec);
    if (ec || executable != binary_) continue;
    const auto& args = process.arguments;
    if (std::find(args.begin(), args.end(), data_argument) != args.end() &&
        std::find(args.begin(), args.end(), "--remote-debugging-port=0") != args.end())
      return process.pid;
  }
  return std::nullopt;
}

void Browser::launch() {
  std::vector<std::string> arguments = {
      "--user-data-dir=" + data_.string(),
      "--profile-directory=" + folder_name(profile_),
      "--remote-debugging-port=0",
      "--remote-debugging-address=" + std::string(LOOPBACK),
      "--enable-automation",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-extensions",
      "--disable-sync",
      "--no-startup-window"};
  for (auto& extra : platform::chrome_host_arguments()) arguments.push_back(std::move(extra));
  if (headless_) {
    arguments.insert(arguments.begin() + 10, "--headless=new");
    arguments.insert(arguments.begin(), binary_.string());
    platform::spawn_detached(binary_.string(), arguments);
    return;
  }
  // A new Chrome instance that does not come to the front.
  std::vector<std::string> argv = {"open", "-g", "-n", "-a", containing_bundle(binary_), "--args"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  platform::spawn_detached(platform::program_path("/usr/bin/open"), argv);
}

void Browser::attach(int port, const std::string& path) {
  const std::string address =
      "ws://" + std::string(LOOPBACK) + ":" + std::to_string(port) + path;
  auto connection =
      std::make_shared<Connection>(address, [this](const base::Json& event) { on_event(event); });
  if (!fs::exists(download_dir_)) base::files::make_private_dir(download_dir_);
  base::Json params = base::Json::object();
  params["behavior"] = "allowAndName";
  params["downloadPath"] = download_dir_.string();
  params["eventsEnabled"] = true;
  connection->call("Browser.setDownloadBehavior", params);
  connection_ = std::move(connection);
}

void Browser::start() {
  std::lock_guard guard(lock_);
  if (connection_) {
    try {
      connection_->call("Browser.getVersion");
      return;
    } catch (const BrowserError&) {
      connection_->close();
      connection_.reset();
    }
  }
  std::error_code ec;
  if (!fs::is_regular_file(binary_, ec))
    throw BrowserError("Google Chrome is not installed in /Applications. Install Chrome to use CDP.");
  const fs::path port_file = data_ / base::DEVTOOLS_PORT_FILE;
  if (!owner()) {
    if (fs::is_symlink(fs::symlink_status(data_ / "SingletonLock", ec)))
      throw BrowserError(
          "The automation profile is already open without a verified CDP connection. Close that "
          "copy and retry.");
    fs::remove(port_file, ec);
    launch();
  }
  const double deadline = base::clock().monotonic() + START_LIMIT;
  while (base::clock().monotonic() < deadline) {
    if (fs::exists(port_file, ec) && owner()) {
      if (auto endpoint = base::read_port_file(port_file)) {
        attach(endpoint->port, endpoint->path);
        return;
      }
    }
    base::clock().sleep(START_POLL);
  }
  throw BrowserError(
      "Chrome's debugging connection did not start. No ordinary Chrome window was closed or "
      "changed.");
}

base::Json Browser::call(const std::string& method, const base::Json& params,
                         const std::optional<std::string>& session) {
  std::shared_ptr<Connection> connection = this->connection();
  if (!connection) throw BrowserError("Open a browser page first.");
  return connection->call(method, params, session);
}

void Browser::on_event(const base::Json& event) {
  std::lock_guard guard(lock_);
  const std::string method = event.value("method", "");
  const base::Json params = event.contains("params") && event["params"].is_object()
                                ? event["params"]
                                : base::Json::object();
  auto text = [&](const char* key) {
    return params.contains(key) && params[key].is_string() ? params[key].get<std::string>()
                                                            : std::string();
  };
  if (method == "Browser.downloadWillBegin") {
    downloads_.push_back({text("guid"), text("suggestedFilename"), text("frameId"), "inProgress", 0, {}});
    return;
  }
  if (method != "Browser.downloadProgress") return;
  const std::string id = text("guid");
  auto record = std::find_if(downloads_.begin(), downloads_.end(),
                             [&](const DownloadRecord& r) { return r.id == id; });
  if (record == downloads_.end()) return;
  record->status = text("state");
  record->received = params.contains("receivedBytes") && params["receivedBytes"].is_number()
                         ? params["receivedBytes"].get<long long>()
                         : 0;
  std::error_code ec;
  if (record->status == "completed" && fs::is_regular_file(download_dir_ / id, ec))
    record->path = (download_dir_ / id).string();
}

std::vector<DownloadRecord> Browser::downloads() {
  std::lock_guard guard(lock_);
  for (auto& record : downloads_) {
    std::error_code ec;
    if (record.status == "completed" && fs::is_regular_file(download_dir_ / record.id, ec)) {
      record.path = (download_dir_ / record.id).string();
    } else {
      record.path.reset();
    }
  }
  return downloads_;
}

}  // namespace memory
