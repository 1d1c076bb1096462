#include "agent/feed_handler.h"

#include <map>
#include <tuple>

#include "agent/acting_rules.h"
#include "agent/dispatch.h"
#include "agent/tool_arguments.h"
#include "base/clock.h"
#include "base/guarded.h"
#include "base/log.h"
#include "base/text.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/settings.h"
#include "platform/system/spawn.h"
#include "platform/system/system_programs.h"

namespace agent {
namespace {

namespace text = base::text;
using base::Json;

// (is it topPosts, site, days, count, profile).
using FeedKey = std::tuple<bool, std::string, int, int, std::string>;
struct FeedResult {
  double taken = 0;
  std::string text;
};

// Tool threads of one round and of several turns read and store it side by side.
base::Guarded<std::map<FeedKey, FeedResult>>& _FEEDS() {
  static auto* feeds = new base::Guarded<std::map<FeedKey, FeedResult>>();
  return *feeds;
}

std::string display_name(const std::string& site) {
  if (site == "linkedin") return "LinkedIn";
  if (site == "x") return "X";
  return site;
}

// The Chrome profile signed in to the site: the one kept for it, asked once when Chrome has
// several and the kept one is not among them. None when the user picks none.
std::optional<std::string> feed_profile(const SharedTurn& turn, const std::string& site, const std::string& name) {
  core::Texts profiles;
  if (site == "linkedin" || site == "x") {
    for (const auto& [profile, item] : core::backend().chat_data().chrome_profiles()) profiles.push_back(profile);
  }
  const Json kept = core::load_config().value("feed_profiles", Json::object());
  std::string profile = kept.is_object() ? kept.value(site, std::string()) : std::string();
  if (profiles.size() <= 1 || std::find(profiles.begin(), profiles.end(), profile) != profiles.end()) return profile;
  core::ConfirmRequest request;
  request.title = turn->say("Which Chrome profile is signed in to " + name + "?", "איזה פרופיל של כרום מחובר ל-" + name + "?");
  request.details = turn->say("Asked once: Orvessa remembers it.", "נשאל פעם אחת: Orvessa יזכור.");
  request.choices = profiles;
  const core::ConfirmAnswer answer = ask(*turn, request);
  const auto* picked = std::get_if<std::string>(&answer);
  if (picked == nullptr || picked->empty()) return std::nullopt;
  Json saved = kept.is_object() ? kept : Json::object();
  saved[site] = *picked;
  core::save_config_or_log({{"feed_profiles", saved}});
  return *picked;
}

std::string read(bool top, const std::string& site, int days, int count, const std::string& profile) {
  core::ChatData& chat_data = core::backend().chat_data();
  return top ? chat_data.top_posts(site, days, count, profile) : chat_data.read_feed(site, count, profile);
}

// Chrome comes to the front, so the user finds the menu item the text names.
void bring_chrome_forward() {
  try {
    platform::spawn_orphaned(platform::program_path("/usr/bin/open"), {"open", "-a", "Google Chrome"});
  } catch (const std::exception& e) {
    base::log::failed("Bringing Chrome forward failed", e);
  }
}

ToolResult feed(const SharedTurn& turn, bool top, const Json& arguments, const Status& status) {
  turn->note_fetched();
  const std::string site = text::replace_all(text::lower(text::strip(text_arg(arguments, "site"))), "twitter", "x");
  const std::string name = display_name(site);
  if (status) status(turn->say("Reading your " + name + " feed…", "קורא את הפיד שלך ב-" + name + "…"));
  const int count = static_cast<int>(number_or(arguments, "count", top ? 10 : 20));
  const int days = static_cast<int>(number_or(arguments, "days", 7));
  const std::optional<std::string> profile = feed_profile(turn, site, name);
  if (!profile) return "The user picked no Chrome profile, so the feed was not read.";

  const FeedKey key{top, site, days, count, *profile};
  const double now = base::clock().time();
  const std::optional<std::string> cached = _FEEDS().with([&](const auto& feeds) -> std::optional<std::string> {
    const auto it = feeds.find(key);
    if (it == feeds.end() || now - it->second.taken >= FEED_FOR) return std::nullopt;
    return it->second.text;
  });
  if (cached) return *cached;

  const std::string result = read(top, site, days, count, *profile);
  if (result != core::CHROME_JS_OFF) {
    if (!TOOL_FAILED().match(result)) _FEEDS().with([&](auto& feeds) { feeds[key] = {now, result}; });
    return result;
  }
  if (turn->confirm) {
    core::ConfirmRequest request;
    request.title = turn->say("Let Orvessa read pages in Chrome?", "לאפשר ל-Orvessa לקרוא דפים בכרום?");
    request.details = turn->say("Turns on Chrome's View > Developer > Allow JavaScript from Apple Events, for your feeds.",
                                "מפעיל בכרום את View > Developer > Allow JavaScript from Apple Events, לקריאת הפידים שלך.");
    request.button = turn->say("Turn on", "הפעל");
    if (allowed(ask(*turn, request)) && core::backend().chat_data().allow_chrome_js()) {
      return read(top, site, days, count, *profile);
    }
  }
  bring_chrome_forward();
  return std::string(core::CHROME_JS_OFF);
}

}  // namespace

void add_feed_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  tools.add_handler("readFeed", [turn](const Json& arguments, const Status& status) { return feed(turn, false, arguments, status); });
  tools.add_handler("topPosts", [turn](const Json& arguments, const Status& status) { return feed(turn, true, arguments, status); });
}

namespace detail {
void _forget_feeds() {
  _FEEDS().with([](auto& feeds) { feeds.clear(); });
}
}  // namespace detail

}  // namespace agent
