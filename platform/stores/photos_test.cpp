#include "platform/stores/photos.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/files.h"
#include "base/log.h"
#include "platform/stores/bitmap.h"
#include "platform/system/test_sim_dir.h"

namespace platform::photos {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr double DAY = 86400;
constexpr double D10 = 1'780'000'000;  // a day's start; the days before it count down

// A smooth picture whose colour at any point is known: red across, green down.
RgbBitmap gradient(int width, int height) {
  RgbBitmap b{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 3)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t* p = &b.rgb[(static_cast<std::size_t>(y) * width + x) * 3];
      p[0] = static_cast<std::uint8_t>(x * 255 / (width - 1));
      p[1] = static_cast<std::uint8_t>(y * 255 / (height - 1));
      p[2] = 128;
    }
  }
  return b;
}

class PhotosTest : public SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    base::files::write_atomic(dir / "privacy.json", R"({"status": {"photos": "authorized"}})");
  }
  void picture(const std::string& name, int width, int height, bool png = false) {
    base::files::make_private_dir(library_folder());
    RgbBitmap b = gradient(width, height);
    auto data = png ? png_representation(b) : jpeg_representation(b, 0.9);
    ASSERT_TRUE(data);
    base::files::write_atomic(library_folder() / name, *data);
  }
  static std::vector<std::string> ids(const std::vector<Asset>& assets) {
    std::vector<std::string> out;
    for (const auto& a : assets) out.push_back(a.localIdentifier);
    return out;
  }
};

TEST_F(PhotosTest, FetchByDateTypeAndScreenshotNewestFirst) {
  add_assets({
      {"noon", D10 + DAY / 2, MediaType::image, photoHDR, Location{32.08, 34.78}, "noon.jpg"},
      {"bound", D10 - 2 * DAY, MediaType::image, 0},
      {"shot", D10 - DAY, MediaType::image, photoScreenshot | photoLive},
      {"early", D10 - 2 * DAY - 1, MediaType::image, photoScreenshot},
      {"film", D10, MediaType::video, 0},
      {"undated", std::nullopt, MediaType::image, 0},
      {"morning", D10 + 3600, MediaType::image, 0},
  });
  struct Case {
    FetchOptions options;
    std::vector<std::string> found;
  } cases[] = {
      {{D10 - 2 * DAY, MediaType::image}, {"noon", "morning", "shot", "bound"}},  // the bound is in
      {{D10 - 2 * DAY, MediaType::image, photoScreenshot}, {"shot"}},
      {{std::nullopt, MediaType::image, photoScreenshot}, {"shot", "early"}},
      {{D10 - 2 * DAY, MediaType::image, 0, 2}, {"noon", "morning"}},
      {{D10, std::nullopt}, {"noon", "morning", "film"}},
      {{std::nullopt, MediaType::image}, {"noon", "morning", "shot", "bound", "early", "undated"}},
      {{D10 + DAY, MediaType::image}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ids(fetchAssets(c.options)), c.found);

  auto noon = fetchAssets({D10 + 1, MediaType::image}).at(0);
  EXPECT_EQ(noon.creationDate, D10 + DAY / 2);
  EXPECT_EQ(noon.mediaSubtypes, photoHDR);
  ASSERT_TRUE(noon.location);
  EXPECT_EQ(noon.location->longitude, 34.78);
  EXPECT_EQ(noon.file, "noon.jpg");
  EXPECT_FALSE(fetchAssets({}).back().creationDate);
}

TEST_F(PhotosTest, ImagesAreFittedInto1600WithoutEnlargingAndMissingOnesAreNone) {
  picture("wide.jpg", 4032, 3024);
  picture("tall.jpg", 3024, 4032);
  picture("small.jpg", 800, 600);
  picture("drawing.png", 2000, 1000, true);
  base::files::write_atomic(library_folder() / "broken.jpg", "\xFF\xD8\xFF not really");
  struct Case {
    Asset asset;
    std::optional<std::pair<int, int>> size;
  } cases[] = {
      {{"wide", D10, MediaType::image, 0, std::nullopt, "wide.jpg"}, std::pair{1600, 1200}},
      {{"tall", D10, MediaType::image, 0, std::nullopt, "tall.jpg"}, std::pair{1200, 1600}},
      {{"small", D10, MediaType::image, 0, std::nullopt, "small.jpg"}, std::pair{800, 600}},
      {{"png", D10, MediaType::image, 0, std::nullopt, "drawing.png"}, std::pair{1600, 800}},
      {{"gone", D10, MediaType::image, 0, std::nullopt, "gone.jpg"}, std::nullopt},
      {{"cloud", D10, MediaType::image, 0, std::nullopt, "wide.jpg", true}, std::nullopt},
      {{"none", D10, MediaType::image, 0, std::nullopt, std::nullopt}, std::nullopt},
      {{"broken", D10, MediaType::image, 0, std::nullopt, "broken.jpg"}, std::nullopt},
      {{"outside", D10, MediaType::image, 0, std::nullopt, "../privacy.json"}, std::nullopt},
  };
  for (const auto& c : cases) {
    auto image = requestImage(c.asset, 1600, 1600);
    ASSERT_EQ(image.has_value(), c.size.has_value()) << c.asset.localIdentifier;
    if (!image) continue;
    EXPECT_EQ(std::pair(image->width, image->height), *c.size) << c.asset.localIdentifier;
    EXPECT_EQ(image->rgb.size(), static_cast<std::size_t>(image->width) * image->height * 3);
  }
}

TEST_F(PhotosTest, TheFittedPictureKeepsItsContentAndItsJpegDecodes) {
  picture("wide.jpg", 4032, 3024);
  auto image = requestImage({"wide", D10, MediaType::image, 0, std::nullopt, "wide.jpg"}, 1600, 1600);
  ASSERT_TRUE(image);
  auto near = [](int got, int want) { return std::abs(got - want) <= 6; };
  const auto* centre = &image->rgb[(600 * 1600 + 800) * 3];
  EXPECT_TRUE(near(centre[0], 128) && near(centre[1], 128) && near(centre[2], 128))
      << int(centre[0]) << "," << int(centre[1]) << "," << int(centre[2]);
  const auto* corner = &image->rgb[(1199 * 1600 + 1599) * 3];
  EXPECT_TRUE(near(corner[0], 255) && near(corner[1], 255)) << int(corner[0]) << "," << int(corner[1]);

  auto jpeg = jpeg_representation(*image, 0.8);
  ASSERT_TRUE(jpeg);
  EXPECT_EQ(jpeg->substr(0, 3), "\xFF\xD8\xFF");
  base::files::write_atomic(dir / "out.jpg", *jpeg);
  auto back = decode(dir / "out.jpg");
  ASSERT_TRUE(back);
  EXPECT_EQ(std::pair(back->width, back->height), std::pair(1600, 1200));
  EXPECT_TRUE(near(back->rgb[(600 * 1600 + 800) * 3], centre[0]));
  // A lower factor gives a smaller file.
  EXPECT_LT(jpeg_representation(*image, 0.3)->size(), jpeg->size());
  EXPECT_FALSE(jpeg_representation(RgbBitmap{}, 0.8));
}

TEST_F(PhotosTest, AccessGoesThroughThePrivacyDatabase) {
  add_assets({{"one", D10, MediaType::image, 0}});
  base::files::write_atomic(dir / "privacy.json", R"({"answers": {"photos": "limited"}})");
  EXPECT_EQ(authorizationStatus(), privacy::Authorization::notDetermined);
  EXPECT_THAT(fetchAssets({}), IsEmpty());
  EXPECT_EQ(requestAuthorization(), privacy::Authorization::limited);
  EXPECT_THAT(ids(fetchAssets({})), ElementsAre("one"));
  base::files::write_atomic(dir / "privacy.json", R"({"status": {"photos": "denied"}})");
  EXPECT_THAT(fetchAssets({}), IsEmpty());
}

TEST_F(PhotosTest, AnUnreadableIndexIsLoggedFoundEmptyAndNeverRewritten) {
  base::files::make_private_dir(library_folder());
  const std::string junk(4096, 'x');
  base::files::write_atomic(library_folder() / "library.sqlite", junk);
  std::vector<std::string> lines;
  base::log::set_sink([&](std::string_view line) { lines.emplace_back(line); });
  EXPECT_THAT(fetchAssets({}), IsEmpty());
  base::log::set_sink({});
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("library.sqlite"), std::string::npos);
  EXPECT_THROW(add_assets({{"one", D10, MediaType::image, 0}}), std::runtime_error);
  EXPECT_EQ(base::files::read(library_folder() / "library.sqlite"), junk);
}

TEST_F(PhotosTest, TheIndexIsTheUsersAlone) {
  add_assets({{"one", D10, MediaType::image, 0}});
  EXPECT_EQ(base::files::mode_of(library_folder()), static_cast<mode_t>(0700));
  EXPECT_EQ(base::files::mode_of(library_folder() / "library.sqlite"), static_cast<mode_t>(0600));
  EXPECT_THROW(add_assets({{"one", D10, MediaType::image, 0}}), std::runtime_error);  // same identifier
  EXPECT_THAT(ids(fetchAssets({})), ElementsAre("one"));
}

}  // namespace
}  // namespace platform::photos
