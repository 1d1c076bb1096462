#pragma once
// The commands the user ran lately in the Terminal, from ~/.zsh_history and then
// ~/.bash_history, each newest first; a line that may carry a credential is never shown.
#include <string>
#include <string_view>

#include "vimbry/tools.h"
#include "vimbry/tools/places/search_arguments.h"

namespace vimbry::places {

inline constexpr std::string_view shellGuide = "A word in the command";

class ShellHistory : public ToolOf<SearchFor<shellGuide>> {
 public:
  // Whether the command line may hold a password, a token or a key: an option or header that
  // names one, a value glued to -p, an address with a password, or a provider's key prefix.
  static bool secret(std::string_view line);

  std::string name() const override { return "shellHistory"; }
  std::string description() const override {
    return "Commands the user ran lately in their Terminal, newest first. For \"the command I used to…\", \"how "
           "did I deploy last time?\"";
  }
  using ToolOf::call;
  std::string call(const SearchFor<shellGuide>& arguments) override;
};

}  // namespace vimbry::places
