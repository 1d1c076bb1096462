#pragma once
// Pictures in memory and in the two file formats the photo library holds: JPEG through
// libjpeg-turbo (with its DCT scaling, so a picture wanted small is decoded small) and PNG
// through libpng. What the image manager delivers and what AppKit's bitmap encodes as JPEG.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// 8-bit RGB, rows top to bottom, no padding.
struct RgbBitmap {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
};

// The size that fits inside the target keeping the picture's proportions, never larger than
// the picture itself (at least one pixel each way).
std::pair<int, int> aspect_fit(int width, int height, int target_width, int target_height);

// The picture in the file (JPEG or PNG, told by its first bytes), aspect-fit into the target;
// none when the file is missing or cannot be decoded.
std::optional<RgbBitmap> decode_fitting(const std::filesystem::path& file, int target_width, int target_height);

// The whole picture at its own size.
std::optional<RgbBitmap> decode(const std::filesystem::path& file);

// NSBitmapImageRep's JPEG representation with a compression factor from 0 (smallest) to 1
// (best); none when it cannot be encoded.
std::optional<std::string> jpeg_representation(const RgbBitmap& bitmap, double compressionFactor);

// A PNG of the bitmap; none when it cannot be encoded.
std::optional<std::string> png_representation(const RgbBitmap& bitmap);

}  // namespace platform
