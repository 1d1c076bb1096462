// The calendar tools read the store afresh on every call: a day's events from a calendar
// holding a year (3,000 events, 40 of them weekly series, about 1.3 MB) must cost within 1.5
// times libical's bare parse of the same file, measured side by side in one run.
//
// The contact, photo and picture stores likewise:
// - a name query over an address book of 5,000 cards in one 1 MB file: under 20 ms;
// - a week's photos from a library of 50,000 assets: within 2 times the same fetch over 500,
//   so the fetch reads the index and not the library;
// - the 1600-pixel picture of a 4032x3024 JPEG: within 0.6 times a full-size decode of it.
#include <benchmark/benchmark.h>
#include <libical/ical.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "platform/stores/bitmap.h"
#include "platform/stores/calendar.h"
#include "platform/stores/contacts.h"
#include "platform/stores/event_kit.h"
#include "platform/stores/photos.h"
#include "bench/year_calendar.h"

namespace {

namespace fs = std::filesystem;

void BM_LibicalParseOfTheYear(benchmark::State& state) {
  bench::YearCalendar store;
  state.counters["bytes"] = static_cast<double>(fs::file_size(store.file()));
  for (auto _ : state) {
    std::string text = base::files::read(store.file()).value_or("");
    icalcomponent* root = icalparser_parse_string(text.c_str());
    benchmark::DoNotOptimize(root);
    icalcomponent_free(root);
  }
}
BENCHMARK(BM_LibicalParseOfTheYear)->Unit(benchmark::kMillisecond);

void BM_DaysEventsFromTheYear(benchmark::State& state) {
  bench::YearCalendar store;
  platform::Calendar ny("America/New_York", "en_US");
  double day = *ny.date(2026, 6, 9, 0, 0);
  std::size_t found = 0;
  for (auto _ : state) {
    platform::eventkit::EventStore events;  // made afresh, as each tool call makes it
    found = events.events(day, ny.adding_days(day, 1)).size();
  }
  state.counters["events"] = static_cast<double>(found);
}
BENCHMARK(BM_DaysEventsFromTheYear)->Unit(benchmark::kMillisecond);

// A simulated Mac of its own for each benchmark below, with the access its store needs.
class SimMac {
 public:
  SimMac() {
    dir_ = base::files::create_private_temp_dir(fs::temp_directory_path(), "tool-stores-bench-");
    base::files::write_atomic(dir_ / "privacy.json", R"({"status": {"contacts": "authorized", "photos": "authorized"}})");
    setenv("KELBRIN_SIM_DIR", dir_.c_str(), 1);
  }
  ~SimMac() { fs::remove_all(dir_); }
  const fs::path& dir() const { return dir_; }

 private:
  fs::path dir_;
};

// 5,000 exported cards, each with a name, an organization, two numbers (one in a labelled
// group) and two addresses: about 1.1 MB, the size of address book the target is set for.
std::string addressBook() {
  static const char* given[] = {"Dana", "Avi", "Noa", "Yossi", "Maya", "Itai", "Tamar", "Omer", "Renée", "Shira"};
  static const char* family[] = {"Levi", "Cohen", "Mizrahi", "Peretz", "Biton", "Dahan", "Friedman", "Azoulay"};
  std::string vcf;
  for (int i = 0; i < 5000; ++i) {
    std::string g = given[i % 10], f = family[i % 8] + std::string(i % 3 ? "" : "-Katz");
    std::string n = std::to_string(i);
    vcf += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + f + ";" + g + ";;;\r\nFN:" + g + " " + f + "\r\nORG:Company " + n +
           "\r\nTEL;type=CELL:054-555-" + n + "\r\nitem1.TEL:03-555-" + n + "\r\nitem1.X-ABLabel:Office\r\nEMAIL;type=HOME:" +
           g + "." + n + "@home.example\r\nEMAIL;type=WORK:" + g + "." + n + "@work.example\r\nUID:" + n +
           "\r\nEND:VCARD\r\n";
  }
  return vcf;
}

void BM_NameQueryOver5000Cards(benchmark::State& state) {
  SimMac mac;
  fs::create_directories(mac.dir() / "contacts");
  base::files::write_atomic(mac.dir() / "contacts/export.vcf", addressBook());
  state.counters["bytes"] = static_cast<double>(fs::file_size(mac.dir() / "contacts/export.vcf"));
  using platform::contacts::Key;
  std::size_t found = 0;
  for (auto _ : state) {
    platform::contacts::ContactStore store;  // made afresh, as each tool call makes it
    found = store.unifiedContacts(platform::contacts::predicateForContacts("dana lev"),
                                  {Key::givenName, Key::familyName, Key::organizationName, Key::phoneNumbers,
                                   Key::emailAddresses})
                .size();
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_NameQueryOver5000Cards)->Unit(benchmark::kMillisecond);

// A library of n assets a few minutes apart, newest now; one in ten a screenshot.
void BM_WeekOfPhotos(benchmark::State& state) {
  SimMac mac;
  const double now = 1'780'000'000;
  const int n = static_cast<int>(state.range(0));
  const double apart = 365 * 86400.0 / 50'000;  // the large library spans a year
  std::vector<platform::photos::Asset> assets;
  for (int i = 0; i < n; ++i) {
    assets.push_back({"asset-" + std::to_string(i), now - i * apart, platform::photos::MediaType::image,
                      i % 10 == 0 ? platform::photos::photoScreenshot : 0u,
                      platform::photos::Location{32.08, 34.78}, "p" + std::to_string(i) + ".jpg"});
  }
  platform::photos::add_assets(assets);
  std::size_t found = 0;
  for (auto _ : state) {
    found = platform::photos::fetchAssets({now - 6 * 86400, platform::photos::MediaType::image,
                                           platform::photos::photoScreenshot, 60})
                .size();
  }
  state.counters["found"] = static_cast<double>(found);
}
BENCHMARK(BM_WeekOfPhotos)->Arg(500)->Arg(50'000)->Unit(benchmark::kMicrosecond);

// A 12-megapixel camera picture with detail in it, as the library holds them.
class CameraPicture {
 public:
  CameraPicture() : mac_() {
    platform::RgbBitmap b{4032, 3024, std::vector<std::uint8_t>(4032u * 3024 * 3)};
    for (int y = 0; y < b.height; ++y) {
      for (int x = 0; x < b.width; ++x) {
        std::uint8_t* p = &b.rgb[(static_cast<std::size_t>(y) * b.width + x) * 3];
        p[0] = static_cast<std::uint8_t>(x * 255 / b.width);
        p[1] = static_cast<std::uint8_t>((x * 7 + y * 13) % 256);
        p[2] = static_cast<std::uint8_t>(y * 255 / b.height);
      }
    }
    base::files::make_private_dir(platform::photos::library_folder());
    base::files::write_atomic(file(), platform::jpeg_representation(b, 0.9).value_or(""));
  }
  fs::path file() const { return platform::photos::library_folder() / "camera.jpg"; }

 private:
  SimMac mac_;
};

void BM_FullDecodeOfACameraPicture(benchmark::State& state) {
  CameraPicture picture;
  for (auto _ : state) benchmark::DoNotOptimize(platform::decode(picture.file()));
}
BENCHMARK(BM_FullDecodeOfACameraPicture)->Unit(benchmark::kMillisecond);

void BM_The1600PixelPictureOfACameraPicture(benchmark::State& state) {
  CameraPicture picture;
  platform::photos::Asset asset{"camera", 1'780'000'000, platform::photos::MediaType::image, 0, std::nullopt,
                                "camera.jpg"};
  for (auto _ : state) benchmark::DoNotOptimize(platform::photos::requestImage(asset, 1600, 1600));
}
BENCHMARK(BM_The1600PixelPictureOfACameraPicture)->Unit(benchmark::kMillisecond);

}  // namespace
