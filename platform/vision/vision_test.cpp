#include "platform/vision/vision.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "build_paths.h"
#include "base/files.h"
#include "platform/vision/text_recognition.h"

namespace platform::vision {
namespace {

// A white 64 by 32 grey-scale PNG.
std::string blankPicture() {
  const char* hex =
      "89504e470d0a1a0a0000000d494844520000004000000020080000000087f621580000001f49444154789c63f8"
      "4f2160183560d4805103460d183560d4805103869b01006dcff86a27b7403b0000000049454e44ae426082";
  std::string bytes;
  for (const char* p = hex; p[0] && p[1]; p += 2) bytes.push_back(static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16)));
  return bytes;
}

TEST(OCRToolTest, ReadsThePictureItWasGiven) {
  auto folder = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(), "ocr-");
  auto picture = folder / "blank.png";
  base::files::write_atomic(picture, blankPicture());
  OCRTool tool(picture.string());
  EXPECT_EQ(tool.call(fm::GeneratedContent(base::Json::object())), "");
  OCRTool missing((folder / "gone.png").string());
  EXPECT_THROW(missing.call(fm::GeneratedContent(base::Json::object())), std::runtime_error);
  std::filesystem::remove_all(folder);
}

TEST(RecognizeTextTest, GivesEachLineOfThePictureAsOneObservation) {
  auto receipt = decode(std::string(ORVESSA_SOURCE_DIR) + "/testing/pictures/receipt.png");
  ASSERT_TRUE(receipt);
  EXPECT_EQ(recognizeText(*receipt), (std::vector<std::string>{"CORNER BAKERY", "Espresso 12.00", "TOTAL 12.00"}));
}

TEST(RecognizeTextTest, APictureWithoutWordsHoldsNoObservation) {
  RgbBitmap white{64, 32, std::vector<std::uint8_t>(64 * 32 * 3, 255)};
  EXPECT_TRUE(recognizeText(white).empty());
  EXPECT_TRUE(recognizeText(RgbBitmap{}).empty());
}

}  // namespace
}  // namespace platform::vision
