#include "vimbry/tools/places/find_image.h"

#include <gtest/gtest.h>

#include "vimbry/tools/places/test_web.h"

namespace vimbry::places {
namespace {

class FindImageTest : public WebToolsTest {
 protected:
  std::string found(const std::string& subject) { return called(*tool, {{"subject", subject}}); }
  void hit(const std::string& thumbnail) {
    web.answer("/commons/w/api.php",
               {.body = base::dump(base::Json{
                    {"query", {{"pages", {{"-1", {{"title", "File:Dog.jpg"}, {"imageinfo", {{{"thumburl", thumbnail}}}}}}}}}}})});
  }
  std::shared_ptr<Tool> tool = makeFindImage();
};

TEST_F(FindImageTest, AHitIsDownloadedAndNamedAsTheModelWroteIt) {
  hit(web.url("/thumb/640px-Dog.jpg"));
  web.answer("/thumb/640px-Dog.jpg", {.body = "JPEG", .contentType = "image/jpeg"});
  EXPECT_EQ(found("golden Retriever"), "A picture of golden Retriever is shown to the user under your reply.");
  ASSERT_EQ(pictures.get().size(), 1u);
  EXPECT_TRUE(pictures.get()[0].ends_with(".jpg"));
  const auto search = requestsTo("/commons/w/api.php").back();
  for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
           {"action", "query"}, {"generator", "search"}, {"gsrnamespace", "6"}, {"gsrlimit", "1"},
           {"gsrsearch", "golden Retriever filetype:bitmap"}, {"prop", "imageinfo"}, {"iiprop", "url"},
           {"iiurlwidth", "640"}, {"format", "json"}}) {
    EXPECT_EQ(search.param(name), value) << name;
  }
  inHebrew = true;
  EXPECT_EQ(found("כלב"), "תמונה של כלב מוצגת למשתמש מתחת לתשובה.");
  EXPECT_EQ(pictures.get().size(), 2u);
}

TEST_F(FindImageTest, NoUsableHitFindsNothing) {
  for (const char* body : {R"({"batchcomplete": ""})", R"({"query": {"pages": {"1": {"imageinfo": []}}}})",
                           R"({"query": {"pages": {"1": {"imageinfo": [{"url": "x"}]}}}})",
                           R"({"query": {"pages": {"1": {"imageinfo": [{"thumburl": "x"}, 2]}}}})", "<html>"}) {
    web.answer("/commons/w/api.php", {.body = body});
    EXPECT_EQ(found("qwzx"), "No picture found.") << body;
  }
  inHebrew = true;
  EXPECT_EQ(found("qwzx"), "לא נמצאה תמונה.");
  EXPECT_TRUE(pictures.get().empty());
  EXPECT_TRUE(fetched);
}

TEST_F(FindImageTest, AFailedDownloadIsReported) {
  hit(web.url("/thumb/gone.png"));
  EXPECT_EQ(found("dog"), "Failed: HTTP 404");
  EXPECT_TRUE(pictures.get().empty());
  web.answer("/commons/w/api.php", {.status = 502});
  EXPECT_EQ(found("dog"), "Failed: HTTP 502");
}

}  // namespace
}  // namespace vimbry::places
