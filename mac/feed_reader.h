#pragma once
// What is new in the user's LinkedIn or X feed, and the posts that did best lately: the feed is
// read in the user's own Chrome, where they are signed in, by a page script that collects the
// posts while it scrolls; the posts read are kept in a history file, and a watcher reads each
// feed's tab again every 15 minutes while it stays open.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace mac {

inline constexpr int FEED_KEPT = 300;
inline constexpr int FEED_HISTORY = 2000;
inline constexpr double FEED_EVERY = 900;
inline constexpr std::string_view FEED_LINKS = "Give each post you mention its link, as a Markdown link.";

struct FeedSite {
  std::string key;        // the site word the tools take
  std::string name;
  std::string origin;     // "https://www.linkedin.com"
  std::string feed_path;  // "/feed/"
};
// The sites by key. Tests point a site's origin at a server of their own.
std::vector<FeedSite> FEEDS();
void set_feed_origin(const std::string& key, const std::string& origin);

// The page script for the site: collects the posts on the page into a map kept on the page
// (so that posts scrolled away stay in it), scrolls down two window heights and gives
// {"signin": bool, "posts": [...]} as JSON text.
std::string _FEED_JS(const FeedSite& site);

std::string read_feed(const std::string& site, int count = 20, const std::string& profile = "");
std::string top_posts(const std::string& site, int days = 7, int count = 10,
                      const std::string& profile = "");

// What one read of the feed's page gave, from the page script's answer: signed out, still
// loading (no posts yet), or the posts on the page, each an object. Throws std::runtime_error
// for an answer that is not a JSON object.
struct PageAnswer {
  bool signed_out = false;
  std::optional<std::vector<base::Json>> posts;
};
PageAnswer _page_answer(const std::string& answer);

// A post's key: its link, else the first 200 characters of its text.
std::string _key(const base::Json& post);
// "[i] text", its counts, when it was posted and its link.
std::string _shown(int i, const base::Json& post);

namespace detail {

// A post's count under `name` as a whole number from 0 to the largest: the page script and the
// history file may hold a negative, a fraction, a number past the range or no number at all.
long long _count(const base::Json& post, const char* name);
// One pass of the watcher: each feed whose tab is still open in the running Chrome is read
// and kept; Chrome is never started and no tab is made again.
void _watch_pass();
// Forgets the tabs, new and given posts and stops the watcher, as a new process starts.
void _forget_feeds();

}  // namespace detail

}  // namespace mac
