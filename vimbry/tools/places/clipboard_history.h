#pragma once
// What the user copied lately, from the clipboard history the main program records in
// ~/.kelbrin_clipboard/history.json (an object whose "history" lists entries newest first,
// each with its copied "text"). Only read here.
#include <string>
#include <string_view>

#include "vimbry/tools.h"
#include "vimbry/tools/places/search_arguments.h"

namespace vimbry::places {

inline constexpr std::string_view clipboardGuide = "A word to find in what was copied";

class ClipboardHistory : public ToolOf<SearchFor<clipboardGuide>> {
 public:
  std::string name() const override { return "getClipboardHistory"; }
  std::string description() const override { return "What the user copied recently, newest first"; }
  using ToolOf::call;
  std::string call(const SearchFor<clipboardGuide>& arguments) override;
};

}  // namespace vimbry::places
