// The notes, history, commit and Mac state tools as the tool list offers them to the model.
#include <gtest/gtest.h>

#include <map>

#include "build_paths.h"
#include "base/json.h"
#include "testing/vimbry_run.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

class MacDataTools : public TestHome {};

TEST_F(MacDataTools, TheToolListOffersEachWithItsOneOptionalArgumentOrNone) {
  auto parameters = ::testing::listedToolParameters(VIMBRY_BINARY);

  const std::map<std::string, std::string> guides{{"searchNotes", "A word in the note's title or text"},
                                                  {"getClipboardHistory", "A word to find in what was copied"},
                                                  {"shellHistory", "A word in the command"}};
  for (const auto& [name, guide] : guides) {
    ASSERT_TRUE(parameters.count(name)) << name;
    EXPECT_EQ(parameters[name]["properties"], (base::Json{{"search", {{"type", "string"}, {"description", guide}}}}));
    EXPECT_EQ(parameters[name]["required"], base::Json::array()) << name;
  }
  ASSERT_TRUE(parameters.count("gitActivity"));
  EXPECT_EQ(parameters["gitActivity"]["properties"],
            (base::Json{{"days", {{"type", "integer"}, {"description", "How many days back, 1 for today"}}}}));
  EXPECT_EQ(parameters["gitActivity"]["required"], base::Json::array());
  ASSERT_TRUE(parameters.count("deviceState"));
  EXPECT_TRUE(parameters["deviceState"]["properties"].empty());
}

}  // namespace
}  // namespace vimbry::places
