#include "core/set_aside_notice.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/files.h"
#include "base/json.h"
#include "base/state_file.h"
#include "core/backend.h"
#include "core/day_counts.h"
#include "core/settings.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace core {
namespace {

class SetAsideNotice : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    drop_caches();
    fake = std::make_shared<::testing::FakeBackend>();
    set_backend(fake);
    // What earlier tests of this program set aside while nobody listened is not this run's.
    base::on_set_aside({});
  }
  void TearDown() override {
    base::on_set_aside({});
    set_backend(nullptr);
    drop_caches();
  }
  std::shared_ptr<::testing::FakeBackend> fake;
};

TEST_F(SetAsideNotice, NamesTheFileAndWhereItIsKeptInBothLanguages) {
  const auto file = home.path() / ".kelbrin.json";
  const auto kept = home.path() / ".kelbrin.json.unreadable-ab12cd34ef";
  EXPECT_EQ(set_aside_notice(file, kept, false),
            ".kelbrin.json could not be read: Orvessa goes on without it, and keeps it as "
            "~/.kelbrin.json.unreadable-ab12cd34ef.");
  EXPECT_EQ(set_aside_notice(file, kept, true),
            "אי אפשר היה לקרוא את .kelbrin.json: Orvessa ממשיך בלעדיו, ושומר אותו בשם "
            "~/.kelbrin.json.unreadable-ab12cd34ef.");
  EXPECT_EQ(set_aside_notice("/var/x.json", "/var/x.json.unreadable-1", false),
            "x.json could not be read: Orvessa goes on without it, and keeps it as /var/x.json.unreadable-1.");
}

// The settings set aside before the program could tell anyone are told once it can; a file set
// aside again in the same run is not told twice.
TEST_F(SetAsideNotice, EachFileSetAsideIsToldOnceARun) {
  base::files::write_atomic(home.path() / ".kelbrin.json", "{\"language\": \"he\",");
  load_config();
  EXPECT_EQ(fake->count("notify"), 0);
  tell_files_set_aside();
  ASSERT_EQ(fake->count("notify"), 1);
  const base::Json told = fake->calls_of("notify")[0];
  EXPECT_EQ(told[0], "Orvessa");
  const std::vector<std::string> kept = ::testing::set_aside_contents(home.path() / ".kelbrin.json");
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_TRUE(told[1].get<std::string>().starts_with(".kelbrin.json could not be read: Orvessa goes on without it, "
                                                    "and keeps it as ~/.kelbrin.json.unreadable-"))
      << told[1];

  // In the interface's language; the settings set aside again tell nothing more.
  base::files::write_atomic(home.path() / ".kelbrin.json", "{\"language\": \"he\"}");
  drop_caches();
  base::files::write_atomic(STATS_PATH(), "[not counts");
  stats();
  ASSERT_EQ(fake->count("notify"), 2);
  EXPECT_TRUE(fake->calls_of("notify")[1][1].get<std::string>().starts_with(
      "אי אפשר היה לקרוא את .kelbrin_stats.json: Orvessa ממשיך בלעדיו"))
      << fake->calls_of("notify")[1][1];
  base::files::write_atomic(home.path() / ".kelbrin.json", "{\"language\": ");
  drop_caches();
  load_config();
  EXPECT_EQ(::testing::set_aside_contents(home.path() / ".kelbrin.json").size(), 2u);
  EXPECT_EQ(fake->count("notify"), 2);
}

}  // namespace
}  // namespace core
