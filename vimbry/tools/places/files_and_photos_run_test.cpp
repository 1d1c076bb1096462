// The file and photo tools in the shipping helper program, as the model and the main program
// run them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include "build_paths.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/stores/bitmap.h"
#include "platform/stores/photos.h"
#include "testing/fake_programs.h"
#include "testing/pdf_files.h"
#include "testing/vimbry_run.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

namespace fs = std::filesystem;
namespace photos = platform::photos;

class FilesAndPhotosRun : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    runner = std::make_unique<::testing::VimbryRun>(VIMBRY_BINARY);
  }
  void TearDown() override {
    runner.reset();
    TestHome::TearDown();
  }
  std::unique_ptr<::testing::VimbryRun> runner;
};

TEST_F(FilesAndPhotosRun, TheToolListOffersTheFileAndPhotoTools) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);
  EXPECT_EQ(parameters["recentFiles"]["x-order"], base::Json::array({"days", "search"}));
  EXPECT_TRUE(parameters["recentFiles"]["required"].empty());
  EXPECT_EQ(parameters["findFiles"]["x-order"], base::Json::array({"query", "read", "from"}));
  EXPECT_EQ(parameters["findFiles"]["required"], base::Json::array({"query"}));
  EXPECT_EQ(parameters["findFiles"]["properties"]["from"]["type"], "integer");
  EXPECT_EQ(parameters["findPhotos"]["x-order"], base::Json::array({"days", "search", "screenshots"}));
  EXPECT_EQ(parameters["findPhotos"]["properties"]["screenshots"],
            (base::Json{{"type", "boolean"}, {"description", "Screenshots only"}}));
  EXPECT_TRUE(parameters["findPhotos"]["required"].empty());
}

TEST_F(FilesAndPhotosRun, TheModelsPhotoSearchShowsTheWrittenPicturesUnderTheReply) {
  runner->simFile("privacy.json", R"({"status": {"photos": "authorized"}})");
  // The test writes the runner's library itself.
  setenv("KELBRIN_SIM_DIR", runner->sim().c_str(), 1);
  base::files::make_private_dir(photos::library_folder());
  fs::copy_file(fs::path(ORVESSA_SOURCE_DIR) / "testing/pictures/receipt.png", photos::library_folder() / "receipt.png");
  const double now = base::clock().time();
  photos::add_assets({{"receipt", now - 60, photos::MediaType::image, 0, std::nullopt, "receipt.png"},
                      {"older receipt", now - 120, photos::MediaType::image, 0, std::nullopt, "receipt.png"}});

  auto lines = runner->chatCallingTool("find my bakery receipt", "findPhotos", {{"search", "bakery"}}, "Here it is.");
  std::string shown;
  for (const auto& line : lines) {
    if (line.is_string() && line.get<std::string>().starts_with("Here it is.")) shown = line;
  }
  const std::vector<std::string> parts = base::text::split(shown, "\n\n");
  ASSERT_EQ(parts.size(), 3u) << runner->last().out << runner->last().err;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    ASSERT_TRUE(parts[i].starts_with("![](file://") && parts[i].ends_with(".jpg)")) << parts[i];
    const fs::path file = parts[i].substr(11, parts[i].size() - 12);
    EXPECT_EQ(file.parent_path(), runner->tmp());
    EXPECT_TRUE(platform::decode(file)) << file;
  }
  auto requests = runner->modelRequests();
  ASSERT_GE(requests.size(), 2u);
  EXPECT_THAT(base::dump(requests[1]["transcript"], {.ensure_ascii = false}),
              ::testing::HasSubstr(": CORNER BAKERY Espresso 12.00 TOTAL 12.00"));
}

TEST_F(FilesAndPhotosRun, AFileFoundByNameIsReadInParts) {
  ::testing::FakePrograms programs(runner->sim(), root / "fakes");
  programs.add("/usr/bin/mdfind",
               {{.sh = "exec python3 '" + std::string(ORVESSA_SOURCE_DIR) + "/testing/fake_mdfind.py' \"$@\""}});
  // Short lines, so that every word lies inside the page.
  std::vector<std::string> pages;
  for (int i = 1000; i < 1300; ++i) pages.push_back("Page " + std::to_string(i) + " " + std::string(19, 'x'));
  const std::string text = base::text::join(pages, "\n") + "\n";
  ASSERT_EQ(text.size(), 9000u);
  const fs::path pdf = runner->home() / "Documents" / "Annual Report.pdf";
  fs::create_directories(pdf.parent_path());
  base::files::write_atomic(pdf, ::testing::hand_made_pdf(pages));

  base::Json found = runner->runTool("findFiles", {{"query", "annual"}});
  EXPECT_TRUE(found["fetched"]);
  ASSERT_TRUE(found["result"].get<std::string>().starts_with("- " + pdf.string() + " (")) << found.dump();

  base::Json first = runner->runTool("findFiles", {{"query", "annual"}, {"read", pdf.string()}});
  EXPECT_EQ(first["result"], text.substr(0, 8000) + "\n\n(1000 more characters: read again with from 8000)");
  base::Json rest = runner->runTool("findFiles", {{"query", "annual"}, {"read", pdf.string()}, {"from", 8000}});
  EXPECT_EQ(rest["result"], text.substr(8000));
  EXPECT_EQ(programs.runs().size(), 1u) << "a read searched";
}

}  // namespace
}  // namespace vimbry::places
