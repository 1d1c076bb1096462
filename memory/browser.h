#pragma once
// The automation browser's ground floor: the user's Chrome profiles, the one-time private copy
// of the chosen one, the rule that only public web addresses are opened, and a Chrome of the
// program's own started on a copy (or found again) and reached through one DevTools
// connection. The user's everyday Chrome is read from, never driven, and nothing is ever
// written into its folders.
#include <sys/types.h>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/devtools.h"
#include "base/json.h"

namespace memory {

namespace fs = std::filesystem;

using base::BrowserError;
using base::Connection;
using base::TIMEOUT;

fs::path ROOT();         // ~/Library/Application Support/Quillane/Browser
fs::path CHROME_ROOT();  // ~/Library/Application Support/Google/Chrome
inline constexpr std::string_view CHROME =
    "/Applications/Google Chrome.app/Contents/MacOS/Google Chrome";

// One of the user's Chrome profiles, or the new empty one (`FRESH`).
struct ProfileChoice {
  std::string id;      // the first 20 hex digits of the SHA-256 of the folder's full path
  std::string name;    // the profile's name in Chrome
  std::string label;   // "<name> (<folder name>)", as the picker shows it
  std::string source;  // the profile folder's path
  bool fresh = false;
  bool operator==(const ProfileChoice&) const = default;
};
extern const ProfileChoice FRESH;

// The profiles listed in the Chrome data folder's `Local State` that are real folders directly
// in it, by folder name. Never fails: anything unreadable gives an empty list.
std::vector<ProfileChoice> profiles(const fs::path& root = CHROME_ROOT());

// Makes the private copy of the profile at `destination` (0700), once: an existing copy is
// kept as it is. The copy is whole or absent. Throws BrowserError or a file error.
void import_profile(const ProfileChoice& profile, const fs::path& destination);

// The address as given when it is a complete http(s) address with a host and no credentials;
// else BrowserError.
std::string public_url(std::string_view url);

// A file Chrome downloaded (or is downloading) in the automation browser.
struct DownloadRecord {
  std::string id;
  std::string name;
  std::string frame;
  std::string status;  // "inProgress", "completed" or "canceled"
  long long received = 0;
  std::optional<std::string> path;  // only while a completed download's file exists

  base::Json to_json() const;
};

// The automation Chrome of one profile copy.
class Browser {
 public:
  Browser(fs::path data, ProfileChoice profile, fs::path binary, bool headless);

  // Makes sure a live connection exists: probes the one held, else attaches to the Chrome
  // already running on the copy, else starts one. Throws BrowserError.
  void start();
  // One command on the connection ("Open a browser page first." without one).
  base::Json call(const std::string& method, const base::Json& params = base::Json::object(),
                  const std::optional<std::string>& session = std::nullopt);

  const fs::path& data() const { return data_; }
  const ProfileChoice& profile() const { return profile_; }
  const fs::path& download_dir() const { return download_dir_; }
  // The connection now held (none before `start`), to tell whether a tab's DevTools session
  // was made on it.
  std::shared_ptr<Connection> connection() const;
  // The download records in order of arrival, each `path` brought up to date.
  std::vector<DownloadRecord> downloads();
  // The browser's lock, held around each browser tool as well as by `start`.
  std::recursive_mutex& lock() { return lock_; }

 private:
  std::optional<pid_t> owner() const;
  void launch();
  void attach(int port, const std::string& path);
  void on_event(const base::Json& event);

  fs::path data_;
  ProfileChoice profile_;
  fs::path binary_;
  bool headless_;
  fs::path download_dir_;
  std::shared_ptr<Connection> connection_;
  std::vector<DownloadRecord> downloads_;
  mutable std::recursive_mutex lock_;
};

}  // namespace memory
