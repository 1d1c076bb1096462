#pragma once
// Keeping Orvessa up to date from the maker's version manifest: the check (automatic and
// silent on failure, or asked for and reporting every outcome), the offer listing what is new,
// and the install: a verified download, checked for the maker's signature, staged beside the
// running bundle and swapped in by a small detached script once this process has ended.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/app_info.h"
#include "platform/kit/controls.h"

namespace mac {

// The maker's signing team: what an update must be signed by when the running copy carries no
// team of its own (an ad-hoc or unsigned build).
inline constexpr std::string_view MAKER_TEAM_ID = "K7QX4M2P9D";

// Limits on downloading a disk image, so a stalled or endless download never leaves the
// install waiting: no byte for this long, the whole download this long, and this many bytes.
inline constexpr long DOWNLOAD_STALL_SECONDS = 60;
inline constexpr double DOWNLOAD_TIME_LIMIT_SECONDS = 30 * 60;
inline constexpr std::uint64_t DOWNLOAD_SIZE_CAP = 1ull << 30;  // 1 GiB
// The most bytes of the manifest, or of an error page answered in place of the image.
inline constexpr std::uint64_t MANIFEST_ROOM = 1 << 20;

// The hidden copy the swap script moves into place.
inline constexpr std::string_view STAGED_NAME = ".Orvessa-update.app";

// Where the manifest comes from and how the image is fetched. Everything is fetched over HTTPS
// only, redirects included.
struct UpdateSource {
  std::string manifest_url = std::string(core::UPDATE_URL);
  std::string ca_file;  // a trust anchor besides the system's (a test's own authority)
  long stall_seconds = DOWNLOAD_STALL_SECONDS;
  double time_limit_seconds = DOWNLOAD_TIME_LIMIT_SECONDS;
  std::uint64_t size_cap = DOWNLOAD_SIZE_CAP;
};

// What is new in each version: (version, lines), newest first.
using ReleaseNotes = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Starts a check on a daemon thread of its own and returns at once. `manual`: the user asked,
// so every outcome is told in a modal alert and even a declined version is offered.
void check_for_update(bool manual = false, const UpdateSource& source = {});

// The swap script run through /bin/sh -c with the arguments: the pid to wait for, the bundle,
// the staged bundle and the target. `open` is the program that opens the target.
std::string swap_script(const std::string& open);

// What the manifest offers, read and checked: the latest version, the image's https address,
// and the notes of the versions after the running one up to the latest. Throws
// std::runtime_error (or std::invalid_argument for a version that is not dotted whole numbers)
// with the reason.
struct UpdateOffer {
  std::string latest, address;
  ReleaseNotes notes;
};
UpdateOffer read_manifest(const std::string& body, std::string_view running = core::VERSION);

namespace detail {

// The check itself, on the calling thread.
void check_now(bool manual, const UpdateSource& source);

// Main thread: the offer and what follows from the answer.
void _offer_update(const std::string& latest, const std::string& dmg, const ReleaseNotes& notes,
                   const UpdateSource& source = {});

// Main thread: the list of what is new, in a scroll view `width` wide and at most `tallest`
// high.
std::shared_ptr<platform::ScrollView> _whats_new(const ReleaseNotes& notes, double width = 420,
                                                 double tallest = 320);

// The signing team of the application at a macOS path, from `codesign -dv`; none for an
// unsigned or ad-hoc-signed one.
std::optional<std::string> _team(const std::string& app);

// Downloads, checks and stages the image at `dmg`, then hands over to the swap script and
// queues the application's end; on failure tells the user and leaves the bundle as it was. On
// the calling thread (a daemon thread of its own).
void _install_update(const std::string& dmg, const UpdateSource& source = {});

}  // namespace detail
}  // namespace mac
