// findPhotos over the simulated photo library: the days it covers, what it looks at with and
// without a search, the pictures it writes and the lines it gives.
#include "vimbry/tools/places/find_photos.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "build_paths.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/stores/date_formatter.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

namespace fs = std::filesystem;
namespace fm = platform::fm;
namespace photos = platform::photos;

constexpr double day = 86400;
const std::string receiptWords = "CORNER BAKERY Espresso 12.00 TOTAL 12.00";
const std::string parkingWords = "PARKING LEVEL B3 Row 14";

class Photos : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    fetched = false;
    inHebrew = false;
    pictures.set({});
    privacy(R"({"status": {"photos": "authorized"}})");
    base::files::make_private_dir(photos::library_folder());
    for (const char* name : {"receipt.png", "parking.png"}) {
      fs::copy_file(fs::path(ORVESSA_SOURCE_DIR) / "testing/pictures" / name, photos::library_folder() / name);
    }
    picture("plain.jpg", 40, 30);
    fs::create_directories(root / "sim" / "maps");
    base::files::write_atomic(root / "sim" / "maps" / "places.json", R"({"places": [
      {"name": "Rothschild 12", "latitude": 32.0636, "longitude": 34.774,
       "address": {"en": {"full": "12 Rothschild Blvd, Tel Aviv", "short": "12 Rothschild Blvd"},
                   "he": {"full": "שדרות רוטשילד 12, תל אביב", "short": "שדרות רוטשילד 12"}}}]})");
    // The clock stands still, so the test's today is the tool's whenever the test runs.
    base::set_clock(std::make_shared<base::TestClock>());
    today = platform::Calendar::current().start_of_day(base::clock().time());
  }
  void TearDown() override {
    base::set_clock(nullptr);
    fetched = false;
    inHebrew = false;
    pictures.set({});
    TestHome::TearDown();
  }

  void privacy(const std::string& json) { base::files::write_atomic(root / "sim" / "privacy.json", json); }
  // A one-colour JPEG in the library.
  static void picture(const std::string& name, int width, int height) {
    platform::RgbBitmap white{width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height * 3), 230)};
    base::files::write_atomic(photos::library_folder() / name, *platform::jpeg_representation(white, 0.9));
  }
  static void add(std::vector<photos::Asset> assets) { photos::add_assets(assets); }
  static photos::Asset asset(const std::string& id, std::optional<double> created, std::optional<std::string> file,
                             std::uint32_t subtypes = 0) {
    return {id, created, photos::MediaType::image, subtypes, std::nullopt, std::move(file)};
  }

  static std::string find(base::Json arguments = base::Json::object()) {
    return FindPhotos().call(fm::GeneratedContent(std::move(arguments)));
  }
  static std::string dated(double time, std::string_view locale = "en") {
    return platform::format_styles(time, platform::DateStyle::medium, platform::DateStyle::short_style, locale,
                                   platform::Calendar::current());
  }
  // The written pictures' files, from the file URLs in pictures.
  static std::vector<fs::path> written() {
    std::vector<fs::path> files;
    for (const std::string& url : pictures.get()) {
      EXPECT_TRUE(url.starts_with("file://")) << url;
      files.emplace_back(url.substr(7));
    }
    return files;
  }

  double today = 0;
};

TEST_F(Photos, TheDaysGiveTheStartOfTheSearch) {
  const std::vector<double> times{today + 3600,           today - day + 3600,       today - 6 * day + 3600,
                                  today - 7 * day + 3600, today - 364 * day + 3600, today - 365 * day + 3600};
  std::vector<photos::Asset> assets;
  for (std::size_t i = 0; i < times.size(); ++i) assets.push_back(asset("a" + std::to_string(i), times[i], std::nullopt));
  add(assets);
  auto lines = [&](std::size_t count) {
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < count; ++i) expected.push_back("- Photo, " + dated(times[i]));
    return base::text::join(expected, "\n");
  };
  const std::vector<std::pair<std::optional<long long>, std::size_t>> cases{
      {std::nullopt, 3}, {1, 1}, {0, 1}, {-3, 1}, {2, 2}, {7, 3}, {8, 4}, {1000, 5}};
  for (const auto& [days, count] : cases) {
    EXPECT_EQ(find(days ? base::Json{{"days", *days}} : base::Json::object()), lines(count)) << days.value_or(-99);
  }
}

TEST_F(Photos, WithoutASearchTheEightNewestAreListedWithoutText) {
  std::vector<photos::Asset> assets;
  for (int i = 0; i < 10; ++i) assets.push_back(asset("r" + std::to_string(i), today + 3600 - i * 60, "receipt.png"));
  add(assets);
  const std::vector<std::string> lines = base::text::split(find(), "\n");
  ASSERT_EQ(lines.size(), 8u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(lines[i], "- Photo, " + dated(today + 3600 - i * 60));
  EXPECT_EQ(written().size(), 4u);
  EXPECT_TRUE(fetched);
}

TEST_F(Photos, ASearchFindsTheWordsInThePicturesIgnoringCase) {
  add({asset("plain", today + 7200, "plain.jpg"), asset("receipt", today + 3600, "receipt.png"),
       asset("parking", today + 1800, "parking.png"), asset("none", today + 900, std::nullopt)});
  EXPECT_EQ(find({{"search", " total\t"}}), "- Photo, " + dated(today + 3600) + ": " + receiptWords);
  EXPECT_EQ(find({{"search", "ROW 14"}}), "- Photo, " + dated(today + 1800) + ": " + parkingWords);
  EXPECT_EQ(find({{"search", "invoice"}}), "No photos like that.");
  inHebrew = true;
  EXPECT_EQ(find({{"search", "invoice"}}), "לא נמצאו תמונות כאלה.");
}

TEST_F(Photos, ASearchReadsUpToSixtyAndListsAtMostEight) {
  // Fifty-nine newer assets without a picture are passed over, but count toward the sixty read.
  std::vector<photos::Asset> assets;
  for (int i = 0; i < 59; ++i) assets.push_back(asset("gone" + std::to_string(i), today + 80000 - i * 60, std::nullopt));
  assets.push_back(asset("receipt", today + 3600, "receipt.png"));
  assets.push_back(asset("parking", today + 1800, "parking.png"));
  add(assets);
  EXPECT_EQ(find({{"search", "bakery"}}), "- Photo, " + dated(today + 3600) + ": " + receiptWords);
  EXPECT_EQ(find({{"search", "parking"}}), "No photos like that.") << "the sixty-first was read";

  std::vector<photos::Asset> receipts;
  for (int i = 0; i < 9; ++i) receipts.push_back(asset("more" + std::to_string(i), today + 90000 - i, "receipt.png"));
  add(receipts);
  EXPECT_EQ(base::text::split(find({{"search", "espresso"}}), "\n").size(), 8u);
}

TEST_F(Photos, APhotoWithoutAPictureIsListedWithoutASearchAndPassedOverWithOne) {
  photos::Asset failing = asset("icloud", today + 7200, "receipt.png");
  failing.downloadFails = true;
  add({failing, asset("missing", today + 5400, "gone.jpg"), asset("receipt", today + 3600, "receipt.png")});
  EXPECT_EQ(find(), "- Photo, " + dated(today + 7200) + "\n- Photo, " + dated(today + 5400) + "\n- Photo, " +
                        dated(today + 3600));
  EXPECT_EQ(written().size(), 1u);
  pictures.set({});
  EXPECT_EQ(find({{"search", "total"}}), "- Photo, " + dated(today + 3600) + ": " + receiptWords);
}

TEST_F(Photos, ScreenshotsOnlyWhenAskedEachOfItsKind) {
  add({asset("photo", today + 7200, "plain.jpg"),
       asset("shot", today + 5400, "plain.jpg", photos::photoScreenshot),
       asset("hdr shot", today + 3600, "plain.jpg", photos::photoScreenshot | photos::photoHDR),
       asset("panorama", today + 1800, "plain.jpg", photos::photoPanorama)});
  const std::string both = "- Screenshot, " + dated(today + 5400) + "\n- Screenshot, " + dated(today + 3600);
  EXPECT_EQ(find({{"screenshots", true}}), both);
  const std::string all = "- Photo, " + dated(today + 7200) + "\n" + both + "\n- Photo, " + dated(today + 1800);
  EXPECT_EQ(find({{"screenshots", false}}), all);
  EXPECT_EQ(find(), all);
}

TEST_F(Photos, OnlyTheFirstFourPositionsGetAFileEvenWhenOneLacksAPicture) {
  picture("wide.jpg", 3200, 1000);
  std::vector<photos::Asset> assets;
  for (int i = 0; i < 6; ++i) {
    assets.push_back(asset("p" + std::to_string(i), today + 3600 - i * 60, i == 2 ? std::nullopt : std::optional<std::string>("wide.jpg")));
  }
  add(assets);
  EXPECT_EQ(base::text::split(find(), "\n").size(), 6u);
  const std::vector<fs::path> files = written();
  ASSERT_EQ(files.size(), 3u);
  for (const fs::path& file : files) {
    EXPECT_EQ(file.parent_path(), root / "tmp");
    const std::string name = file.filename().string();
    EXPECT_TRUE(name.starts_with("kelbrin-") && name.ends_with(".jpg") && name.size() == 8 + 36 + 4) << name;
    EXPECT_EQ(name.substr(8, 36), base::text::upper(name.substr(8, 36))) << name;
    std::optional<platform::RgbBitmap> decoded = platform::decode(file);
    ASSERT_TRUE(decoded) << file;
    EXPECT_EQ(decoded->width, 1600);
    EXPECT_EQ(decoded->height, 500);
  }
}

TEST_F(Photos, TheLineHoldsTheKindDatePlaceAndTextOnOneLine) {
  const double taken = today + 3600;
  const photos::Asset photo = asset("a", taken, std::nullopt);
  const photos::Asset undated = asset("b", std::nullopt, std::nullopt, photos::photoScreenshot);
  std::string long_text;
  for (int i = 0; i < 40; ++i) long_text += "line " + std::to_string(i) + "\n";
  std::string shown = base::text::replace_all(long_text, "\n", " ").substr(0, 300);
  EXPECT_EQ(FindPhotos::line(photo, "", ""), "- Photo, " + dated(taken));
  EXPECT_EQ(FindPhotos::line(photo, "12 Rothschild Blvd", "TOTAL\n12.00"),
            "- Photo, " + dated(taken) + ", at 12 Rothschild Blvd: TOTAL 12.00");
  EXPECT_EQ(FindPhotos::line(photo, "", long_text), "- Photo, " + dated(taken) + ": " + shown);
  EXPECT_EQ(FindPhotos::line(undated, "", ""), "- Screenshot, ");
  EXPECT_EQ(FindPhotos::line(undated, "Herzl 1", ""), "- Screenshot, , at Herzl 1");
  inHebrew = true;
  EXPECT_EQ(FindPhotos::line(photo, "שדרות רוטשילד 12", ""), "- Photo, " + dated(taken, "he") + ", at שדרות רוטשילד 12");
}

TEST_F(Photos, ThePlaceIsTheShortAddressInTheMessagesLanguage) {
  photos::Asset there = asset("there", today + 7200, std::nullopt);
  there.location = photos::Location{32.0637, 34.7741};
  photos::Asset far = asset("far", today + 3600, std::nullopt);
  far.location = photos::Location{31.0, 35.0};
  add({there, far});
  EXPECT_EQ(find(), "- Photo, " + dated(today + 7200) + ", at 12 Rothschild Blvd\n- Photo, " + dated(today + 3600));
  inHebrew = true;
  EXPECT_EQ(find(), "- Photo, " + dated(today + 7200, "he") + ", at שדרות רוטשילד 12\n- Photo, " +
                        dated(today + 3600, "he"));
  base::files::write_atomic(root / "sim" / "maps" / "places.json", R"({"places": [], "reverseGeocoding": {"error": "offline"}})");
  inHebrew = false;
  EXPECT_EQ(find(), "- Photo, " + dated(today + 7200) + "\n- Photo, " + dated(today + 3600));
}

TEST_F(Photos, WithoutAccessTheEnglishSentenceAndFetchedIsSet) {
  add({asset("a", today + 3600, "plain.jpg")});
  const std::string refused = "Orvessa may not read Photos: System Settings, Privacy & Security, Photos";
  for (const char* state : {R"({"status": {"photos": "denied"}})", R"({"status": {"photos": "restricted"}})",
                            R"({"answers": {"photos": "denied"}})"}) {
    privacy(state);
    inHebrew = true;
    fetched = false;
    EXPECT_EQ(find(), refused) << state;
    EXPECT_TRUE(fetched);
  }
  privacy(R"({"answers": {"photos": "limited"}})");
  EXPECT_EQ(find(), "- Photo, " + dated(today + 3600, "he"));
  EXPECT_FALSE(pictures.get().empty());
}

}  // namespace
}  // namespace vimbry::places
