#pragma once
// Photos: the user's photo library. The simulated Mac keeps it under sim_dir()/photos: the
// pictures, and beside them an index, library.sqlite, one row an asset (its creation date or
// none, media type, subtypes, location, its picture's file or none, and whether that picture
// fails to download), indexed by date so a fetch reads the index and never the pictures.
// Access goes through the privacy database (the "photos" service): without it a fetch finds
// nothing. An index that cannot be read is logged and found empty, and never rewritten.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/stores/bitmap.h"
#include "platform/stores/privacy.h"

namespace platform::photos {

enum class MediaType : int { unknown = 0, image = 1, video = 2, audio = 3 };

// PHAssetMediaSubtype's bits.
inline constexpr std::uint32_t photoPanorama = 1;
inline constexpr std::uint32_t photoHDR = 2;
inline constexpr std::uint32_t photoScreenshot = 4;
inline constexpr std::uint32_t photoLive = 8;

struct Location {
  double latitude = 0;
  double longitude = 0;
};

struct Asset {
  std::string localIdentifier;
  std::optional<double> creationDate;  // epoch seconds
  MediaType mediaType = MediaType::image;
  std::uint32_t mediaSubtypes = 0;
  std::optional<Location> location = std::nullopt;
  // The simulated library's own: the picture's file, relative to the photos folder, and
  // whether asking for it fails as a picture kept only in iCloud that cannot be downloaded.
  std::optional<std::string> file = std::nullopt;
  bool downloadFails = false;
};

// PHFetchOptions as the photo tool builds them: creationDate >= since (when given), the media
// type (when given), the subtypes holding any of the bits (when not 0), sorted by creation
// date newest first (assets without a date last), at most fetchLimit (0: no limit).
struct FetchOptions {
  std::optional<double> since;
  std::optional<MediaType> mediaType;
  std::uint32_t mediaSubtypesAny = 0;
  int fetchLimit = 0;
};

// PHPhotoLibrary's authorization for reading and writing, recorded and asked for (privacy.h).
privacy::Authorization authorizationStatus();
privacy::Authorization requestAuthorization();

// PHAsset.fetchAssets(with:).
std::vector<Asset> fetchAssets(const FetchOptions& options);

// PHImageManager.requestImage with the aspect-fit content mode, synchronous, high quality:
// the picture fitted into the target size (never enlarged); none when the asset has no
// picture, its file is missing or unreadable, or it fails to download.
std::optional<RgbBitmap> requestImage(const Asset& asset, int targetWidth, int targetHeight);

// The library's folder.
std::filesystem::path library_folder();

// Adds assets to the library's index in one transaction (for tests and fixtures; the pictures
// themselves are written to library_folder() by the caller). Throws std::runtime_error when
// the index cannot be written, leaving it as it was.
void add_assets(const std::vector<Asset>& assets);

}  // namespace platform::photos
