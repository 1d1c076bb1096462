#include "mac/self_update.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "base/http.h"
#include "base/json.h"
#include "base/log.h"
#include "base/temporary_folder.h"
#include "base/text.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "mac/install.h"
#include "mac/interface.h"
#include "mac/login_item.h"
#include "mac/tray.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/application.h"
#include "platform/kit/styled_text.h"
#include "platform/kit/text_view.h"
#include "platform/system/bundle.h"
#include "platform/system/file_manager.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
namespace fm = platform::file_manager;

constexpr double MANIFEST_TIMEOUT = 15;
constexpr const char* ADDRESS_KEYS[] = {"app", "download", "dmg"};

// A text of the interface with its "{}" filled after the lookup.
std::string filled(const std::string& english, std::string_view value) {
  std::string text = tr(english);
  if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

// A step of the install that failed, with the failing tool's error output when there is one.
struct InstallFailure : std::runtime_error {
  InstallFailure(const std::string& what, std::string output = {})
      : std::runtime_error(what), tool_output(std::move(output)) {}
  std::string tool_output;
};

void run_tool(std::string_view program, const std::string& what,
              const std::vector<std::string>& args) {
  const auto result = platform::run_program(program, args);
  if (result.ok()) return;
  throw InstallFailure(what + " exited with status " + std::to_string(result.exit_code),
                       base::text::strip(result.err));
}

std::string text_of(const base::Json& value, std::string_view key) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return base::dump(value);
  throw std::runtime_error("the manifest's " + std::string(key) + " is not text");
}

// The body of the answer at an https address, redirects followed only to https.
std::string fetch_manifest(const UpdateSource& source) {
  base::HttpRequest request;
  request.url = source.manifest_url;
  request.timeout = MANIFEST_TIMEOUT;
  request.follow_redirects = true;
  request.allowed_schemes = {"https"};
  request.ca_file = source.ca_file;
  request.max_body = MANIFEST_ROOM;
  const auto response = base::http_request(request);
  if (response.status != 200) throw std::runtime_error("HTTP " + std::to_string(response.status));
  return response.body;
}

// Writes the image at `url` to `to`, within the source's limits.
void download(const std::string& url, const fs::path& to, const UpdateSource& source) {
  if (!url.starts_with("https://")) throw InstallFailure("not an https download: " + url);
  std::ofstream out(to, std::ios::binary | std::ios::trunc);
  if (!out) throw InstallFailure("cannot write " + to.string());
  std::uint64_t received = 0;
  bool too_large = false, write_failed = false;
  base::HttpRequest request;
  request.url = url;
  request.timeout = source.time_limit_seconds;
  request.low_speed_bytes = 1;
  request.low_speed_time = source.stall_seconds;
  request.follow_redirects = true;
  request.allowed_schemes = {"https"};
  request.ca_file = source.ca_file;
  request.max_body = MANIFEST_ROOM;  // the body of an error answer, read whole
  request.on_head = [&](const base::HttpResponse& head) {
    if (head.status != 200) return false;
    const std::string length = head.header("content-length");
    if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos &&
        (length.size() > 19 || std::stoull(length) > source.size_cap))
      too_large = true;
    return true;
  };
  request.on_body = [&](std::string_view chunk) {
    if (too_large) return false;
    received += chunk.size();
    if (received > source.size_cap) {
      too_large = true;
      return false;
    }
    out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    if (!out) write_failed = true;
    return !write_failed;
  };
  base::HttpResponse response;
  try {
    response = base::http_request(request);
  } catch (const base::HttpError& e) {
    if (too_large)
      throw InstallFailure("the download is larger than " + std::to_string(source.size_cap) +
                           " bytes");
    if (write_failed) throw InstallFailure("cannot write " + to.string());
    throw InstallFailure(std::string("the download failed: ") + e.what());
  }
  if (response.status != 200)
    throw InstallFailure("the download failed: HTTP " + std::to_string(response.status));
  out.close();
  if (!out) throw InstallFailure("cannot write " + to.string());
}

// The application on the attached volume: the first bundle there by this or an earlier name.
fs::path new_application(const fs::path& volume) {
  std::vector<std::string_view> names{APP_NAME};
  names.insert(names.end(), std::begin(OLD_APP_NAMES), std::end(OLD_APP_NAMES));
  std::error_code ec;
  for (auto name : names)
    if (fs::is_directory(volume / name, ec)) return volume / name;
  return volume / APP_NAME;
}

// Verifies the application on the volume and copies it to the staged path.
void verify_and_stage(const fs::path& volume, const std::string& bundle,
                      const std::string& staged) {
  const std::string app = new_application(volume).string();
  run_tool("/usr/bin/codesign", "codesign --verify", {"--verify", "--deep", "--strict", app});
  // The running copy's own team; a build without one trusts the maker's team alone.
  const std::string expected = detail::_team(bundle).value_or(std::string(MAKER_TEAM_ID));
  if (detail::_team(app) != expected) throw InstallFailure("the update is signed by someone else");
  std::error_code ignored;
  fs::remove_all(fm::local_path(staged), ignored);
  run_tool("/usr/bin/ditto", "ditto", {app, staged});
}

// Text quoted for the shell, so it stays one word whatever it holds.
std::string shell_quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

void tell_install_failed(const std::string& dmg) {
  _on_main([dmg] {
    show_icon();
    if (_ask(tr("The update did not install"), tr("Download it from the website instead?"),
                     {tr("Download"), tr("Not Now")}))
      platform::workspace::open_url(dmg);
  });
}

}  // namespace

std::string swap_script(const std::string& open) {
  return R"(pid=$1 bundle=$2 staged=$3 target=$4
while kill -0 "$pid" 2>/dev/null; do sleep 0.2; done
if [ "$bundle" != "$target" ]; then rm -rf "$target"; fi
rm -rf "$staged.old"
if mv "$bundle" "$staged.old"; then
  if [ ! -e "$target" ] && mv "$staged" "$target"; then rm -rf "$staged.old"
  else mv "$staged.old" "$bundle"
  fi
fi
rm -rf "$staged"
)" + shell_quoted(open) + R"( "$target"
)";
}

void check_for_update(bool manual, const UpdateSource& source) {
  std::thread([manual, source] { detail::check_now(manual, source); }).detach();
}

UpdateOffer read_manifest(const std::string& body, std::string_view running) {
  const auto manifest = base::try_parse_json(body);
  if (!manifest) throw std::runtime_error("the manifest is not JSON");
  if (!manifest->is_object()) throw std::runtime_error("the manifest is not a JSON object");
  UpdateOffer offer;
  auto version = manifest->find("version");
  if (version == manifest->end()) throw std::runtime_error("the manifest has no version");
  offer.latest = text_of(*version, "version");
  for (const char* key : ADDRESS_KEYS) {
    auto value = manifest->find(key);
    const bool last = std::string_view(key) == ADDRESS_KEYS[std::size(ADDRESS_KEYS) - 1];
    if (value == manifest->end()) {
      if (last) throw std::runtime_error("the manifest has no dmg");
      continue;
    }
    offer.address = text_of(*value, key);
    if (!offer.address.empty() || last) break;
  }
  auto notes = manifest->find("notes");
  if (notes != manifest->end() && !notes->is_null()) {
    if (!notes->is_object()) throw std::runtime_error("the manifest's notes are not an object");
    for (const auto& [v, lines] : notes->items()) {
      if (!lines.is_array())
        throw std::runtime_error("the notes of " + v + " are not a list of lines");
      std::vector<std::string> texts;
      for (const auto& line : lines) {
        if (!line.is_string())
          throw std::runtime_error("the notes of " + v + " are not a list of lines");
        texts.push_back(line.get<std::string>());
      }
      if (core::newer(v, running) && !core::newer(v, offer.latest))
        offer.notes.emplace_back(v, std::move(texts));
    }
    std::sort(offer.notes.begin(), offer.notes.end(),
              [](const auto& a, const auto& b) { return core::newer(a.first, b.first); });
  }
  if (!offer.address.starts_with("https://"))
    throw std::runtime_error("not an https download: " + offer.address);
  core::newer(offer.latest);  // a latest version that is not dotted numbers fails here
  return offer;
}

namespace detail {

void check_now(bool manual, const UpdateSource& source) {
  UpdateOffer offer;
  try {
    offer = read_manifest(fetch_manifest(source));
  } catch (const std::exception& e) {
    base::log::line(std::string("Update check failed: ") + e.what());
    if (manual) {
      _on_main([error = std::string(e.what())] {
        _ask(tr("Could not check for updates"), error, {tr("OK")});
      }, true);
    }
    return;
  }
  const auto settings = core::settings();
  const auto declined = settings->find("declined_version");
  const bool was_declined = declined != settings->end() && declined->is_string() &&
                            declined->get<std::string>() == offer.latest;
  if (core::newer(offer.latest) && (manual || !was_declined)) {
    _on_main([offer, source] { _offer_update(offer.latest, offer.address, offer.notes, source); },
             manual);
  } else if (manual) {
    _on_main([] {
      _ask(tr("Orvessa is up to date"), filled("Version {} is the latest.", core::VERSION),
           {tr("OK")});
    }, true);
  }
}

void _offer_update(const std::string& latest, const std::string& dmg, const ReleaseNotes& notes,
                   const UpdateSource& source) {
  const bool update =
      _ask(filled("Orvessa {} is available", latest),
           filled("You have version {}. Update now? Orvessa restarts when it is done.",
                  core::VERSION),
           {tr("Update"), tr("Not Now")}, notes.empty() ? nullptr : _whats_new(notes));
  if (!update) {
    core::save_config_or_log({{"declined_version", latest}});
    return;
  }
  if (!packaged()) {
    platform::workspace::open_url(dmg);
    return;
  }
  set_status(std::string(core::ICON) + " \u2b07");
  std::thread([dmg, source] { _install_update(dmg, source); }).detach();
}

std::shared_ptr<platform::ScrollView> _whats_new(const ReleaseNotes& notes, double width,
                                                 double tallest) {
  platform::Font regular, semibold;
  semibold.weight = "semibold";
  platform::AttributedString text;
  bool first = true;
  for (const auto& [version, lines] : notes) {
    platform::TextAttributes heading;
    heading.font = semibold;
    heading.foreground = platform::LABEL_COLOR;
    heading.paragraph_style.emplace();
    heading.paragraph_style->paragraph_spacing_before = first ? 0 : 14;
    heading.paragraph_style->paragraph_spacing = 6;
    text.append(filled("What's new in {}", version) + "\n", heading);
    first = false;
    // Wrapped lines stay under the text, not under the bullet.
    platform::TextAttributes plain;
    plain.font = regular;
    plain.foreground = platform::LABEL_COLOR;
    plain.paragraph_style.emplace();
    plain.paragraph_style->tab_stops = {platform::TextTab{16}};
    plain.paragraph_style->head_indent = 16;
    plain.paragraph_style->paragraph_spacing = 5;
    plain.paragraph_style->line_spacing = 1.5;
    platform::TextAttributes mark = plain, lead = plain;
    mark.foreground = platform::SECONDARY_LABEL_COLOR;
    lead.font = semibold;
    for (const std::string& line : lines) {
      text.append("\u2022\t", mark);
      const auto colon = line.find(": ");
      if (colon != std::string::npos &&
          base::text::split_ws(line.substr(0, colon)).size() <= 4) {
        text.append(line.substr(0, colon), lead);
        text.append(line.substr(colon) + "\n", plain);
      } else {
        text.append(line + "\n", plain);
      }
    }
  }
  auto view = platform::TextView::make();
  view->set_frame({0, 0, width, 0});
  view->editable = false;
  view->draws_background = false;
  view->text_container_inset = {0, 2};
  view->set_attributed_string(text);
  const double height = std::min(view->laid_out_height() + 6, tallest);
  view->set_frame({0, 0, width, height});
  auto scroll = platform::ScrollView::make({0, 0, width, height});
  scroll->draws_background = false;
  scroll->has_vertical_scroller = height >= tallest;
  scroll->set_document_view(view);
  return scroll;
}

std::optional<std::string> _team(const std::string& app) {
  constexpr std::string_view KEY = "TeamIdentifier=";
  const auto shown = platform::run_program("/usr/bin/codesign", {"-dv", app});
  for (std::string line : base::text::split(shown.err, "\n")) {
    if (line.ends_with('\r')) line.pop_back();
    if (line.size() != KEY.size() + 10 || !line.starts_with(KEY)) continue;
    const std::string team = line.substr(KEY.size());
    if (std::all_of(team.begin(), team.end(),
                    [](char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }))
      return team;
  }
  return std::nullopt;
}

void _install_update(const std::string& dmg, const UpdateSource& source) {
  const std::string bundle = platform::main_bundle_path();
  const fs::path folder = fs::path(bundle).parent_path();
  const std::string target = (folder / APP_NAME).string();
  const std::string staged = (folder / STAGED_NAME).string();
  {
    std::optional<base::files::TemporaryFolder> work;
    try {
      work.emplace(platform::temporary_directory(), "Orvessa-update-");
      const fs::path image = work->path() / "Orvessa.dmg";
      const fs::path volume = work->path() / "volume";
      download(dmg, image, source);
      run_tool("/usr/bin/hdiutil", "hdiutil attach",
               {"attach", "-nobrowse", "-readonly", "-noautoopen", "-mountpoint",
                volume.string(), image.string()});
      // Attached: detached again however the checks end.
      struct Detach {
        std::string volume;
        ~Detach() { platform::run_program("/usr/bin/hdiutil", {"detach", "-force", volume}); }
      } detach{volume.string()};
      verify_and_stage(volume, bundle, staged);
    } catch (const std::exception& e) {
      std::string line = std::string("Update failed: ") + e.what();
      if (auto* failure = dynamic_cast<const InstallFailure*>(&e);
          failure && !failure->tool_output.empty())
        line += ": " + failure->tool_output;
      base::log::line(line);
      std::error_code ignored;
      fs::remove_all(fm::local_path(staged), ignored);
      tell_install_failed(dmg);
      return;
    }
  }
  // Each path is an argument of its own, never part of the script's text.
  try {
    platform::spawn_orphaned(
        platform::program_path("/bin/sh"),
        {"sh", "-c", swap_script(platform::program_path("/usr/bin/open")), "sh",
         std::to_string(::getpid()), fm::local_path(bundle).string(),
         fm::local_path(staged).string(), fm::local_path(target).string()});
  } catch (const std::exception& e) {
    base::log::line(std::string("Update failed: ") + e.what());
    std::error_code ignored;
    fs::remove_all(fm::local_path(staged), ignored);
    tell_install_failed(dmg);
    return;
  }
  _on_main([] { platform::application::terminate(); });
}

}  // namespace detail
}  // namespace mac
