#pragma once
// The tool openWebsite: an address opened in the default browser, or in the browser and the
// browser profile the user named. After outside content was read in the message it asks first,
// so that a page cannot send the user somewhere on its own.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "vimbry/tools.h"

namespace vimbry::places {

// A browser that can be told a profile: its name for open -a and the folder under
// ~/Library/Application Support/ that holds its "Local State".
struct ProfileBrowser {
  std::string_view application;
  std::string_view supportFolder;
};

// The table entry whose key occurs in the browser key ("brave browser" finds brave).
std::optional<ProfileBrowser> profileBrowser(std::string_view browserKey);

// The profiles a "Local State" file lists: each profile's folder name to its display name
// (empty when it has none). Text that is not the browser's JSON lists none.
std::map<std::string, std::string> browserProfiles(std::string_view localState);

std::shared_ptr<Tool> makeOpenWebsite();

}  // namespace vimbry::places
