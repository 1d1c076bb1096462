#pragma once
// Foundation's user defaults (NSUserDefaults): one JSON object per domain, kept by the
// simulated Mac in sim_dir()/defaults/<domain>.json so a test or the user sets a value the
// program reads (the `defaults write` of the Mac). Read afresh at each look-up.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace platform {

class UserDefaults {
 public:
  // The defaults of a domain: a program's own is its name ("vimbry").
  explicit UserDefaults(std::string domain);

  // The text under the key; none when it is missing or no text.
  std::optional<std::string> string(std::string_view key) const;
  // Sets (or, with a null value, removes) the key, rewriting the domain's file whole under its
  // lock. Throws the write's error.
  void set(std::string_view key, const base::Json& value);

 private:
  std::string domain_;
};

}  // namespace platform
