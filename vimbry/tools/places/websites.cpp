#include "vimbry/tools/places/websites.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <utility>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "base/url.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

struct WebsiteArguments {
  std::string address;
  std::optional<std::string> browser;
  std::optional<std::string> profile;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments",
        {fm::Schema::property("address", "The website's address, like bbc.com", fm::Schema::string()),
         fm::Schema::property("browser", "The browser asked for, like Chrome or Safari", fm::Schema::string(), true),
         fm::Schema::property("profile", "The browser profile asked for, like Work", fm::Schema::string(), true)}));
  }
  static WebsiteArguments from(const fm::GeneratedContent& content) {
    return {content.text("address"), content.optionalText("browser"), content.optionalText("profile")};
  }
};

std::string spacesTrimmed(std::string_view text) { return base::text::strip_chars(text, " \t"); }

// The address as a browser takes it: "https://" in front when it names no scheme; nothing
// unless it is an http or https address with a host.
std::optional<std::string> websiteAddress(const std::string& trimmed) {
  std::string address = trimmed.find("://") == std::string::npos ? "https://" + trimmed : trimmed;
  auto parts = base::url::parse(address);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https") || parts->host.empty()) return std::nullopt;
  return address;
}

std::string browserKey(const WebsiteArguments& arguments, const std::string& profile) {
  if (!arguments.browser) return profile.empty() ? "" : "chrome";
  return base::text::replace_all(base::text::lower(*arguments.browser), "google ", "");
}

// The open run's result: the text of success, or open's failure text with the tail after it.
std::string opened(const std::vector<std::string>& arguments, const std::string& success, const std::string& tail = "") {
  if (auto failure = open(arguments)) return *failure + tail;
  return success + tail;
}

std::optional<std::string> profileChosen(const std::map<std::string, std::string>& profiles, const std::string& asked) {
  const std::string folded = base::text::casefold(asked);
  for (const auto& [folder, name] : profiles) {
    if (base::text::casefold(name) == folded) return folder;
  }
  for (const auto& [folder, name] : profiles) {
    if (holds(name, asked)) return folder;
  }
  return std::nullopt;
}

std::string inProfile(const ProfileBrowser& browser, const std::string& url, const std::string& profile) {
  const std::string app(browser.application);
  const std::string viaOpen = url + " in " + app;
  auto localState = base::files::read(base::files::home() / "Library" / "Application Support" /
                                      std::string(browser.supportFolder) / "Local State");
  if (!localState) {
    return opened({"-a", app, url}, "Opened " + viaOpen,
                  ", but in its last profile: Orvessa may not read " + app +
                      "'s profiles (System Settings, Privacy & Security)");
  }
  std::map<std::string, std::string> profiles = browserProfiles(*localState);
  std::optional<std::string> folder = profileChosen(profiles, profile);
  if (!folder) {
    std::vector<std::string> names;
    for (const auto& [_, name] : profiles) names.push_back(name);
    // Byte order of UTF-8 is the order of code points: capitals before small letters.
    std::sort(names.begin(), names.end());
    return app + " has no " + profile + " profile. Its profiles: " + base::text::join(names, ", ");
  }
  return opened({"-na", app, "--args", "--profile-directory=" + *folder, url},
                "Opened " + viaOpen + ", " + profiles[*folder] + "'s profile");
}

class OpenWebsite final : public ToolOf<WebsiteArguments> {
 public:
  std::string name() const override { return "openWebsite"; }
  std::string description() const override {
    return "Open a website on the user's computer, in the browser and profile they ask for";
  }
  using ToolOf<WebsiteArguments>::call;
  std::string call(const WebsiteArguments& arguments) override {
    doing("Opening the website…", "פותח את האתר…");
    const std::string trimmed = spacesTrimmed(arguments.address);
    std::optional<std::string> url = websiteAddress(trimmed);
    if (!url) return "Not a website's address: " + trimmed;
    if (fetched && !confirmed(say("Orvessa: open this website?", "לפתוח את האתר?"), *url, say("Open", "פתח"))) {
      return say("Not opened: the user did not let it.", "לא נפתח: המשתמש לא אישר.");
    }
    const std::string profile = arguments.profile ? spacesTrimmed(*arguments.profile) : "";
    const std::string key = browserKey(arguments, profile);
    if (key.empty()) return opened({*url}, "Opened " + *url);
    std::optional<ProfileBrowser> browser = profileBrowser(key);
    const std::string app = browser ? std::string(browser->application) : *arguments.browser;
    if (profile.empty()) return opened({"-a", app, *url}, "Opened " + *url + " in " + app);
    if (!browser) {
      return opened({"-a", app, *url}, "Opened " + *url + " in " + app,
                    ", but without the " + profile + " profile: only Chrome, Edge and Brave can be told one");
    }
    return inProfile(*browser, *url, profile);
  }
};

}  // namespace

std::optional<ProfileBrowser> profileBrowser(std::string_view browserKey) {
  static const std::array<std::pair<std::string_view, ProfileBrowser>, 3> browsers{{
      {"chrome", {"Google Chrome", "Google/Chrome"}},
      {"edge", {"Microsoft Edge", "Microsoft Edge"}},
      {"brave", {"Brave Browser", "BraveSoftware/Brave-Browser"}},
  }};
  for (const auto& [key, browser] : browsers) {
    if (browserKey.find(key) != std::string_view::npos) return browser;
  }
  return std::nullopt;
}

std::map<std::string, std::string> browserProfiles(std::string_view localState) {
  std::map<std::string, std::string> profiles;
  auto state = json(localState);
  if (!state || !state->is_object()) return profiles;
  auto profile = state->find("profile");
  if (profile == state->end() || !profile->is_object()) return profiles;
  auto cache = profile->find("info_cache");
  if (cache == profile->end() || !cache->is_object()) return profiles;
  for (const auto& [folder, entry] : cache->items()) {
    profiles[folder] = entry.is_object() ? text(entry, "name") : "";
  }
  return profiles;
}

std::shared_ptr<Tool> makeOpenWebsite() { return std::make_shared<OpenWebsite>(); }

}  // namespace vimbry::places
