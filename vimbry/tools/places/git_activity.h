#pragma once
// The user's own git commits of the last days, in every repository under the home folder.
#include <optional>
#include <string>
#include <vector>

#include "vimbry/tools.h"

namespace vimbry::places {

struct DaysArguments {
  std::optional<long long> days;
  static platform::fm::GenerationSchema schema();
  static DaysArguments from(const platform::fm::GeneratedContent& content);
};

class GitActivity : public ToolOf<DaysArguments> {
 public:
  // How many whole days before today the answer reaches back: 6 when days is absent, none for
  // 1 or less, else days - 1 with days capped at 90.
  static int daysBack(std::optional<long long> days);

  // The folders of the git repositories under the home folder (at most 5 levels down, never
  // inside Library, node_modules or a hidden folder) whose branch log changed at or after
  // `since` (epoch seconds), in the order they were found.
  static std::vector<std::string> repositories(double since);

  std::string name() const override { return "gitActivity"; }
  std::string description() const override {
    return "The user's own git commits of the last days, by repository on their Mac, each with its time and "
           "message. For \"what did I commit today?\", \"what did I do this week?\", \"what did I ship yesterday?\"";
  }
  using ToolOf::call;
  std::string call(const DaysArguments& arguments) override;
};

}  // namespace vimbry::places
