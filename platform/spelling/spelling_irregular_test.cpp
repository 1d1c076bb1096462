#include "platform/spelling/spelling_irregular.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/temporary_folder.h"

namespace platform::spell {
namespace {

TEST(IrregularForms, ARegularEndingStandsForTheIrregularForm) {
  const base::files::TemporaryFolder dir(std::filesystem::temp_directory_path(), "irregular-");
  const auto list = dir.path() / "irregular.txt";
  std::ofstream(list) << "v taught teach\nv left leave\nv shrank shrink\nv shrunk shrink\n"
                         "v quit quit\nn fungi fungus\nn criteria criterion\n"
                         "x odd line\nv short\n";
  const IrregularForms forms(list);
  using Forms = std::vector<std::string>;
  for (const auto& [typed, meant] : std::vector<std::pair<std::string, Forms>>{
           {"teached", {"taught"}},
           {"lefted", {"left"}},              // the ending put on the irregular form itself
           {"shrinked", {"shrank", "shrunk"}},
           {"quitted", {"quit"}},             // a doubled last letter before the ending
           {"funguses", {"fungi"}},
           {"criterias", {"criteria"}},
           {"teaches", {}},                   // a verb's "s" is regular
           {"fungus", {}},                    // no ending
           {"ed", {}},
           {"", {}},
       })
    EXPECT_EQ(forms.meant_by(typed), meant) << typed;
}

TEST(IrregularForms, AMissingListHasNone) {
  const IrregularForms forms("/nonexistent/irregular.txt");
  EXPECT_TRUE(forms.meant_by("teached").empty());
}

}  // namespace
}  // namespace platform::spell
