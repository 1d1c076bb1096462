#pragma once
// AppleScript compiled as NSAppleScript does: a script object made from source text, and its
// compilation, which reports an error dictionary when the text does not compile.
//
// The simulated Mac has no AppleScript compiler. A script compiles unless a rule of
// sim_dir()/applescript.json says otherwise; the first rule whose "contains" text the source
// holds decides (a rule without one fits every source):
//   {"compile": [{"contains": "tell", "error": {"NSAppleScriptErrorMessage": "Expected end of line."}},
//                {"contains": "garbage", "noScript": true}]}
// "noScript" makes no script object at all; "error" is the error dictionary as the compiler
// gives it. Without a rule that fits, a backtick, which AppleScript has no use for, does not
// compile ("Expected expression but found unknown token."), as a Markdown fence left in would.
#include <optional>
#include <string>

#include "base/json.h"

namespace platform {

class AppleScript {
 public:
  // initWithSource:; nothing when no script object can be made from the source.
  static std::optional<AppleScript> with_source(std::string source);

  // compileAndReturnError:; nothing when the script compiles, else the error dictionary
  // (NSAppleScriptErrorMessage, NSAppleScriptErrorNumber...). AppKit allows it on the main
  // thread only.
  std::optional<base::Json> compile() const;

  const std::string& source() const { return source_; }

 private:
  explicit AppleScript(std::string source) : source_(std::move(source)) {}
  std::string source_;
};

}  // namespace platform
