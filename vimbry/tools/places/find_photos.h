#pragma once
// The tool findPhotos: the newest photos and screenshots of the user's Photos library, when and
// where each was taken, found by the words recognised in them when the model searches; the
// first four are written as JPEG files and shown to the user under the reply.
#include <optional>
#include <string>
#include <string_view>

#include "platform/stores/bitmap.h"
#include "platform/stores/photos.h"
#include "vimbry/tools.h"

namespace vimbry::places {

struct PhotosArguments {
  std::optional<long long> days;
  std::optional<std::string> search;
  std::optional<bool> screenshots;
  static platform::fm::GenerationSchema schema();
  static PhotosArguments from(const platform::fm::GeneratedContent& content);
};

class FindPhotos : public ToolOf<PhotosArguments> {
 public:
  // The asset's picture fitted into 1600 by 1600, waited for (from iCloud when need be); none
  // when the library gives none.
  static std::optional<platform::RgbBitmap> image(const platform::photos::Asset& asset);
  // The text recognised in the picture, one line an observation; "" when none or on failure.
  static std::string text(const platform::RgbBitmap& picture);
  // The picture written as a JPEG (compression 0.8) "kelbrin-<UUID>.jpg" in the temporary
  // folder: its file URL, or none when it could not be encoded or written.
  static std::optional<std::string> save(const platform::RgbBitmap& picture);
  // The photo's result line "- <kind>, <date><place><text>": "Screenshot" or "Photo", the
  // creation date (nothing without one), ", at " and the short address when there is one, and
  // ": " and the first 300 characters of the recognised text on one line when there is any.
  static std::string line(const platform::photos::Asset& asset, std::string_view shortAddress, std::string_view text);

  std::string name() const override { return "findPhotos"; }
  std::string description() const override {
    return "The user's photos and screenshots in their Photos library, newest first, with when and where each was "
           "taken, shown to them. With a search, those whose text has it (a receipt, a sign, a screenshot's words). "
           "For \"the photo of my parking spot\", \"the receipt from Tuesday\", \"that screenshot with the code\"";
  }
  using ToolOf::call;
  std::string call(const PhotosArguments& arguments) override;
};

}  // namespace vimbry::places
