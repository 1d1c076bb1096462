#include "vimbry/tools/places/find_photos.h"

#include <algorithm>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "base/url.h"
#include "base/uuid.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "platform/stores/map_kit.h"
#include "platform/system/temporary_directory.h"
#include "platform/vision/text_recognition.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;
namespace photos = platform::photos;

constexpr int pictureSide = 1600;
constexpr std::size_t kept = 8;
constexpr int lookedAt = 8;
constexpr int searchedThrough = 60;
constexpr std::size_t saved = 4;
constexpr std::size_t textShown = 300;
constexpr double day = 86400;

struct Photo {
  photos::Asset asset;
  std::optional<platform::RgbBitmap> picture;
  std::string text;
};

// The start of today moved back: six days when days is absent, none for 1 or less, else
// days - 1 with days capped at 365.
double start(std::optional<long long> days) {
  const double today = platform::Calendar::current().start_of_day(base::clock().time());
  if (!days) return today - 6 * day;
  if (*days < 2) return today;
  return today - static_cast<double>(std::min<long long>(*days, 365) - 1) * day;
}

bool photosAllowed(platform::privacy::Authorization status) {
  return status == platform::privacy::Authorization::authorized ||
         status == platform::privacy::Authorization::limited;
}

platform::privacy::Authorization authorization() {
  try {
    return photos::requestAuthorization();
  } catch (const std::exception&) {
    return platform::privacy::Authorization::notDetermined;
  }
}

std::vector<Photo> found(const PhotosArguments& arguments, const std::string& search) {
  photos::FetchOptions options;
  options.since = start(arguments.days);
  options.mediaType = photos::MediaType::image;
  if (arguments.screenshots.value_or(false)) options.mediaSubtypesAny = photos::photoScreenshot;
  options.fetchLimit = search.empty() ? lookedAt : searchedThrough;
  std::vector<Photo> photosKept;
  for (photos::Asset& asset : photos::fetchAssets(options)) {
    if (photosKept.size() == kept) break;
    std::optional<platform::RgbBitmap> picture = FindPhotos::image(asset);
    if (search.empty()) {
      photosKept.push_back({std::move(asset), std::move(picture), ""});
      continue;
    }
    if (!picture) continue;
    std::string text = FindPhotos::text(*picture);
    if (holds(text, search)) photosKept.push_back({std::move(asset), std::move(picture), std::move(text)});
  }
  return photosKept;
}

// The short address of the photo's place, or nothing.
std::string place(const photos::Asset& asset) {
  if (!asset.location) return "";
  const photos::Location& at = *asset.location;
  if (!(at.latitude >= -90 && at.latitude <= 90 && at.longitude >= -180 && at.longitude <= 180)) return "";
  try {
    std::vector<platform::mapkit::MapItem> items =
        platform::mapkit::reverse_geocode({at.latitude, at.longitude}, inHebrew ? "he" : "en");
    if (items.empty() || !items.front().address) return "";
    return items.front().address->shortAddress;
  } catch (const std::exception&) {
    return "";
  }
}

}  // namespace

fm::GenerationSchema PhotosArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("days", "How many days back, 1 for today", fm::Schema::integer(), true),
                    fm::Schema::property("search", "Words in the photo's text", fm::Schema::string(), true),
                    fm::Schema::property("screenshots", "Screenshots only", fm::Schema::boolean(), true)}));
}

PhotosArguments PhotosArguments::from(const fm::GeneratedContent& content) {
  return {content.optionalInteger("days"), content.optionalText("search"), content.optionalFlag("screenshots")};
}

std::optional<platform::RgbBitmap> FindPhotos::image(const photos::Asset& asset) {
  return photos::requestImage(asset, pictureSide, pictureSide);
}

std::string FindPhotos::text(const platform::RgbBitmap& picture) {
  return base::text::join(platform::vision::recognizeText(picture), "\n");
}

std::optional<std::string> FindPhotos::save(const platform::RgbBitmap& picture) {
  std::optional<std::string> jpeg = platform::jpeg_representation(picture, 0.8);
  if (!jpeg) return std::nullopt;
  try {
    const auto file = platform::temporary_directory() / ("kelbrin-" + base::uuid_string() + ".jpg");
    base::files::write_atomic(file, *jpeg);
    return base::url::file_url(file.string());
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::string FindPhotos::line(const photos::Asset& asset, std::string_view shortAddress, std::string_view text) {
  std::string written = std::string("- ") + ((asset.mediaSubtypes & photos::photoScreenshot) != 0 ? "Screenshot" : "Photo") + ", ";
  if (asset.creationDate) {
    written += platform::format_styles(*asset.creationDate, platform::DateStyle::medium, platform::DateStyle::short_style,
                                       inHebrew ? "he" : "en", platform::Calendar::current());
  }
  if (!shortAddress.empty()) written += ", at " + std::string(shortAddress);
  if (!text.empty()) written += ": " + base::text::grapheme_prefix(base::text::replace_all(text, "\n", " "), textShown);
  return written;
}

std::string FindPhotos::call(const PhotosArguments& arguments) {
  doing("Looking at your photos…", "מחפש בתמונות שלך…");
  fetched = true;
  if (!photosAllowed(authorization())) return "Orvessa may not read Photos: System Settings, Privacy & Security, Photos";
  const std::string search = base::text::strip_chars(arguments.search.value_or(""), " \t");
  std::vector<Photo> photosKept = found(arguments, search);
  if (photosKept.empty()) return say("No photos like that.", "לא נמצאו תמונות כאלה.");
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < photosKept.size(); ++i) {
    const Photo& photo = photosKept[i];
    const std::string shortAddress = place(photo.asset);
    if (i < saved && photo.picture) {
      if (std::optional<std::string> url = save(*photo.picture)) {
        pictures.with([&](std::vector<std::string>& list) { list.push_back(*url); });
      }
    }
    lines.push_back(line(photo.asset, shortAddress, photo.text));
  }
  return base::text::join(lines, "\n");
}

}  // namespace vimbry::places
