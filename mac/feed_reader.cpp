#include "mac/feed_reader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <variant>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "base/wall_clock.h"
#include "core/chat_data.h"
#include "mac/ax_control_adapter.h"
#include "mac/browser_control.h"
#include "mac/chrome_menus.h"
#include "mac/page_scripts.h"
#include "platform/desktop/accessibility.h"
#include "platform/desktop/workspace.h"

namespace mac {
namespace {

using base::Json;
using detail::_chrome;

constexpr int COLLECT_TRIES = 16;
constexpr double COLLECT_PAUSE = 1.5;
constexpr int NO_GROWTH_LIMIT = 3;
constexpr int NO_POSTS_LIMIT = 4;
constexpr int TOP_READ = 40;
constexpr int WATCH_READ = 20;
constexpr double FEED_PROFILE_SWITCH_WAIT = 0.8;

// The three parts of the page script that differ by site, each a function of the page's
// post element (and, for the link, the site's origin).
struct SiteScript {
  std::string_view posts;
  std::string_view link;
  std::string_view counts;
};

const SiteScript LINKEDIN_SCRIPT{
    R"js(() => {
    const found = [...document.querySelectorAll('[data-urn*="urn:li:activity"], [data-id*="urn:li:activity"]')];
    for (const item of document.querySelectorAll('main [role="listitem"]'))
      if (item.querySelector('[data-testid="expandable-text-box"]')) found.push(item);
    return [...new Set(found)];
  })js",
    R"js(post => {
    for (const a of post.querySelectorAll('a[href]'))
      if (a.href.includes('/feed/update/urn:li:')) return a.href.split('?')[0];
    const urn = /urn:li:activity:(\d+)/.exec((post.getAttribute('data-urn') || '') + ' ' + (post.getAttribute('data-id') || ''));
    if (urn) return ORIGIN + '/feed/update/urn:li:activity:' + urn[1] + '/';
    const box = post.querySelector('[id^="translatable-commentary"]');
    if (box) {
      const share = /shareId\D*(\d+)/.exec(box.id), ugc = /userGeneratedContentId\D*(\d+)/.exec(box.id);
      if (share) return ORIGIN + '/feed/update/urn:li:share:' + share[1] + '/';
      if (ugc) return ORIGIN + '/feed/update/urn:li:ugcPost:' + ugc[1] + '/';
    }
    return null;
  })js",
    R"js((post, text) => {
    const shown = start => {
      const button = [...post.querySelectorAll('button[aria-label]')]
          .find(b => b.getAttribute('aria-label').startsWith(start));
      return button ? count(button.innerText) : 0;
    };
    const age = /^\s*(\d+)\s*(mo|s|m|h|d|w|y)\b/m.exec(text);
    const UNITS = {s: 1, m: 60, h: 3600, d: 86400, w: 604800, mo: 2592000, y: 31536000};
    return {likes: shown('Reaction'), comments: shown('Comment'), reposts: shown('Repost'),
            at: age ? new Date(Date.now() - Number(age[1]) * UNITS[age[2]] * 1000).toISOString() : null};
  })js"};

const SiteScript X_SCRIPT{
    R"js(() => [...document.querySelectorAll('article[data-testid="tweet"]')])js",
    R"js(post => {
    const time = post.querySelector('time');
    const a = time && time.closest('a[href]');
    return a ? a.href : null;
  })js",
    R"js((post, text) => {
    const counts = {like: 0, repost: 0, reply: 0};
    const group = post.querySelector('[role="group"]');
    const label = group ? group.getAttribute('aria-label') || '' : '';
    for (const [, amount, word] of label.matchAll(/(\d[\d.,]*\s*[KkMm]?)\s+([A-Za-z]+)/g)) {
      const one = word.toLowerCase().replace(/s$/, '').replace(/ie$/, 'y');
      if (one in counts) counts[one] = count(amount);
    }
    const time = post.querySelector('time');
    return {likes: counts.like, comments: counts.reply, reposts: counts.repost,
            at: time && time.getAttribute('datetime') ? time.getAttribute('datetime') : null};
  })js"};

const std::map<std::string, SiteScript>& site_scripts() {
  static const std::map<std::string, SiteScript> scripts{{"linkedin", LINKEDIN_SCRIPT}, {"x", X_SCRIPT}};
  return scripts;
}

constexpr std::string_view FEED_BODY = R"js(
  const STORE = '__orvessaFeed';
  const kept = window[STORE] || (window[STORE] = {order: [], posts: {}});
  const count = text => {
    const m = /(\d[\d.,]*)\s*([KkMm])?/.exec(text || '');
    if (!m) return 0;
    let value = parseFloat(m[1].replace(/,/g, ''));
    if (isNaN(value)) return 0;
    if (m[2]) value *= 'Kk'.includes(m[2]) ? 1000 : 1000000;
    return Math.round(value);
  };
  const signin = location.pathname === '/' ||
      ['login', 'signin', 'authwall', 'checkpoint', 'i/flow'].some(w => location.href.includes(w));
  if (!signin) {
    for (const post of POSTS()) {
      const text = Array.from((post.innerText || '').replace(/\n(\s*\n)+/g, '\n').trim()).slice(0, 1500).join('');
      if (!text) continue;
      const link = LINK(post);
      const counts = COUNTS(post, text);
      const key = link || Array.from(text).slice(0, 200).join('');
      const old = kept.posts[key];
      if (old) {
        old.likes = counts.likes; old.comments = counts.comments; old.reposts = counts.reposts;
        continue;
      }
      kept.order.push(key);
      kept.posts[key] = {text, link, likes: counts.likes, comments: counts.comments,
                         reposts: counts.reposts, at: counts.at};
    }
    window.scrollBy(0, window.innerHeight * 2);
  }
  return JSON.stringify({signin, posts: kept.order.map(k => kept.posts[k])});
)js";

std::mutex origins_lock;
std::map<std::string, std::string>& origins() {
  static std::map<std::string, std::string> set{{"linkedin", "https://www.linkedin.com"}, {"x", "https://x.com"}};
  return set;
}

// ---- The feed's state: in memory, under the one lock.

struct FeedState {
  std::map<std::string, std::pair<int, int>> tabs;  // site -> (window id, tab id)
  std::map<std::string, std::vector<Json>> new_posts;
  std::map<std::string, std::set<std::string>> given;
  bool watching = false;
};
// Never destroyed: the watcher's thread may still be using them while the process ends.
std::mutex& _FEED_LOCK = *new std::mutex;
FeedState& _feed = *new FeedState;

// The watcher's thread and its stop, for a process that must end it (a test's).
struct Watcher {
  std::mutex mu;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};
Watcher& watcher() {
  static Watcher& w = *new Watcher;  // its thread runs on while the process ends
  return w;
}

std::optional<FeedSite> site_for(const std::string& key) {
  for (const FeedSite& site : FEEDS())
    if (site.key == key) return site;
  return std::nullopt;
}

std::filesystem::path history_file() { return base::files::expand("~/.kelbrin_feed.json"); }

double epoch_of(const Json& at) {
  if (!at.is_string()) return 0;
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
  if (std::sscanf(at.get<std::string>().c_str(), "%d-%d-%dT%d:%d:%d", &y, &mo, &d, &h, &mi, &s) != 6) return 0;
  // A wall-clock value counts seconds as UTC does: the time given in UTC is its epoch second.
  return base::wall_time(y, mo, d, h, mi, s);
}

// The history; a file that exists but does not read as an object is set aside, so the next
// write never replaces what the user had.
Json read_history() {
  const auto path = history_file();
  auto text = base::files::read(path);
  if (!text) return Json::object();
  auto parsed = base::try_parse_json(*text);
  if (parsed && parsed->is_object()) return *parsed;
  try {
    auto aside = base::files::set_aside(path, "bad");
    base::log::failed("Feed history unreadable", "set aside as " + aside.filename().string());
  } catch (const std::exception& error) {
    base::log::failed("Feed history unreadable", error);
    throw;
  }
  return Json::object();
}

// The site's posts with the latest times, a post without one last.
Json latest(const Json& posts) {
  std::vector<std::pair<std::string, Json>> rows;
  for (const auto& [key, post] : posts.items()) rows.emplace_back(key, post);
  std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    const Json& x = a.second.contains("at") ? a.second["at"] : Json();
    const Json& y = b.second.contains("at") ? b.second["at"] : Json();
    if (x.is_string() != y.is_string()) return x.is_string();
    return x.is_string() && x.get<std::string>() > y.get<std::string>();
  });
  if (rows.size() > static_cast<std::size_t>(FEED_HISTORY)) rows.resize(FEED_HISTORY);
  Json kept = Json::object();
  for (auto& [key, post] : rows) kept[key] = std::move(post);
  return kept;
}

std::vector<Json> as_posts(const Json& list) {
  std::vector<Json> posts;
  if (!list.is_array()) return posts;
  for (const Json& post : list)
    if (post.is_object()) posts.push_back(post);
  return posts;
}

void _feed_tab(const FeedSite& site, const std::string& profile) {
  if (auto known = _feed.tabs.find(site.key); known != _feed.tabs.end()) {
    const std::string reloaded =
        _chrome("feed tab",
                "try\nset t to tab id ((item 2 of argv) as integer) of window id ((item 1 of argv) as integer)\n"
                "on error\nreturn \"\"\nend try\nreload t\nreturn \"1\"",
                {std::to_string(known->second.first), std::to_string(known->second.second)});
    if (reloaded == "1") return;
  }
  std::optional<platform::RunningApplication> before;
  if (!profile.empty()) {
    for (const ChromeProfile& candidate : chrome_profiles()) {
      if (candidate.name != profile) continue;
      before = platform::workspace::frontmost_application();
      if (auto chrome = _running(CHROME_NAME)) platform::workspace::activate(chrome->pid);
      base::clock().sleep(MENUS_READY_WAIT);
      platform::ax::perform_action(candidate.item, "AXPress");
      base::clock().sleep(FEED_PROFILE_SWITCH_WAIT);
      break;
    }
  }
  const std::string answer =
      _chrome("feed new tab",
              "if (count of windows) is 0 then make new window\nset w to first window\n"
              "set kept to active tab index of w\n"
              "set t to make new tab at end of tabs of w with properties {URL:(item 1 of argv)}\n"
              "set active tab index of w to kept\nreturn ((id of w) as text) & \",\" & ((id of t) as text)",
              {site.origin + site.feed_path});
  auto numbers = detail::window_and_tab(answer);
  if (!numbers) throw ScriptFailed("Chrome gave no tab: " + answer);
  _feed.tabs[site.key] = *numbers;
  if (before) platform::workspace::activate(before->pid);
}

struct BadAnswer : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The posts on the feed's page, none when it is signed out.
std::optional<std::vector<Json>> _collect(const FeedSite& site, int count, const std::string& profile) {
  _feed_tab(site, profile);
  const auto [window, tab] = _feed.tabs.at(site.key);
  const std::string script = _FEED_JS(site);
  std::vector<Json> posts;
  int no_growth = 0, no_posts = 0;
  for (int attempt = 0; attempt < COLLECT_TRIES; ++attempt) {
    base::clock().sleep(COLLECT_PAUSE);
    const std::string answer = _chrome(
        "feed read",
        "set t to tab id ((item 2 of argv) as integer) of window id ((item 1 of argv) as integer)\n"
        "if loading of t then return \"{}\"\nreturn execute t javascript (item 3 of argv)",
        {std::to_string(window), std::to_string(tab), script});
    PageAnswer page = _page_answer(answer);
    if (page.signed_out) return std::nullopt;
    if (!page.posts) {
      no_posts = 0;  // still loading
      continue;
    }
    std::vector<Json> now = std::move(*page.posts);
    if (now.empty()) {
      ++no_posts;
    } else {
      no_posts = 0;
      no_growth = now.size() > posts.size() ? 0 : no_growth + 1;
    }
    posts = std::move(now);
    if (static_cast<int>(posts.size()) >= count || no_growth >= NO_GROWTH_LIMIT || no_posts >= NO_POSTS_LIMIT)
      break;
  }
  return posts;
}

// The posts, or the text the model gets instead.
std::variant<std::string, std::vector<Json>> _fetch(const FeedSite& site, int count, const std::string& profile) {
  const std::string failed = "Could not read " + site.name + " in Chrome: ";
  try {
    auto posts = _collect(site, count, profile);
    if (posts) return *posts;
    const auto [window, tab] = _feed.tabs.at(site.key);
    _chrome("feed front",
            "set w to window id ((item 1 of argv) as integer)\nset i to 0\nrepeat with t in tabs of w\n"
            "set i to i + 1\nif (id of t) is ((item 2 of argv) as integer) then set active tab index of w to i\n"
            "end repeat\nset index of w to 1\nactivate",
            {std::to_string(window), std::to_string(tab)});
    return "Not signed in to " + site.name +
           ": it is open in Chrome now for the user to sign in. Tell them, and to ask again once they have.";
  } catch (const ScriptTimedOut& error) {
    return failed + "TimeoutError: " + error.what();
  } catch (const BadAnswer& error) {
    return failed + "JSONDecodeError: " + error.what();
  } catch (const ScriptFailed& error) {
    const std::string message = error.what();
    if (message.find("JavaScript") != std::string::npos) return std::string(core::CHROME_JS_OFF);
    return failed + message;
  }
}

void _keep(const FeedSite& site, const std::vector<Json>& posts) {
  auto& fresh_list = _feed.new_posts[site.key];
  auto& given = _feed.given[site.key];
  std::set<std::string> known = given;
  for (const Json& post : fresh_list) known.insert(_key(post));
  std::vector<Json> fresh;
  for (const Json& post : posts)
    if (known.insert(_key(post)).second) fresh.push_back(post);
  fresh_list.insert(fresh_list.begin(), fresh.begin(), fresh.end());
  if (fresh_list.size() > static_cast<std::size_t>(FEED_KEPT)) fresh_list.resize(FEED_KEPT);

  Json history = read_history();
  if (!history.contains(site.key) || !history[site.key].is_object()) history[site.key] = Json::object();
  Json& stored = history[site.key];
  for (Json post : posts) {
    const std::string key = _key(post);
    // An age read as "3h" drifts between reads: the first time read stays.
    if (stored.contains(key) && stored[key].is_object() && stored[key].value("at", Json()).is_string())
      post["at"] = stored[key]["at"];
    stored[key] = std::move(post);
  }
  stored = latest(stored);
  try {
    base::files::write_atomic(history_file(), base::dump(history, {.ensure_ascii = false}), 0600);
  } catch (const std::exception& error) {
    base::log::failed("Feed history not written", error);  // the previous file stays
  }
}

void watch_loop() {
  Watcher& w = watcher();
  while (true) {
    {
      std::unique_lock lock(w.mu);
      base::clock().wait_until(lock, w.wake, base::clock().monotonic() + FEED_EVERY, [&] { return w.stop; });
      if (w.stop) return;
    }
    detail::_watch_pass();
  }
}

// Under the feed lock.
void start_watching() {
  if (_feed.watching) return;
  _feed.watching = true;
  Watcher& w = watcher();
  std::lock_guard lock(w.mu);
  w.stop = false;
  w.thread = std::thread(watch_loop);
}

std::string shown_list(const std::vector<Json>& posts) {
  std::vector<std::string> shown;
  for (std::size_t i = 0; i < posts.size(); ++i) shown.push_back(_shown(static_cast<int>(i) + 1, posts[i]));
  return base::text::join(shown, "\n\n");
}

std::string unknown_site(const std::string& site) { return "No feed " + site + ": linkedin or x."; }

}  // namespace

std::vector<FeedSite> FEEDS() {
  std::lock_guard lock(origins_lock);
  return {{"linkedin", "LinkedIn", origins()["linkedin"], "/feed/"}, {"x", "X", origins()["x"], "/home"}};
}

void set_feed_origin(const std::string& key, const std::string& origin) {
  std::lock_guard lock(origins_lock);
  origins()[key] = origin;
}

std::string _FEED_JS(const FeedSite& site) {
  const SiteScript& parts = site_scripts().at(site.key);
  return "(() => {\n  const ORIGIN = " + js_literal(site.origin) + ";\n  const POSTS = " + std::string(parts.posts) +
         ";\n  const LINK = " + std::string(parts.link) + ";\n  const COUNTS = " + std::string(parts.counts) +
         ";\n" + std::string(FEED_BODY) + "})()";
}

std::string read_feed(const std::string& key, int count, const std::string& profile) {
  auto site = site_for(key);
  if (!site) return unknown_site(key);
  std::vector<Json> given;
  std::size_t left = 0;
  {
    std::lock_guard lock(_FEED_LOCK);
    auto fetched = _fetch(*site, count, profile);
    if (auto* text = std::get_if<std::string>(&fetched)) return *text;
    _keep(*site, std::get<std::vector<Json>>(fetched));
    auto& waiting = _feed.new_posts[key];
    const std::size_t taken = std::min<std::size_t>(std::max(count, 0), waiting.size());
    given.assign(waiting.begin(), waiting.begin() + taken);
    waiting.erase(waiting.begin(), waiting.begin() + taken);
    for (const Json& post : given) _feed.given[key].insert(_key(post));
    left = waiting.size();
    start_watching();
  }
  if (given.empty()) return "No new posts in the " + site->name + " feed since the last read.";
  std::string out = "New in the " + site->name + " feed since the last read";
  if (left > 0) out += " (" + std::to_string(left) + " more, for another read)";
  return out + ". " + std::string(FEED_LINKS) + "\n\n" + shown_list(given);
}

std::string top_posts(const std::string& key, int days, int count, const std::string& profile) {
  auto site = site_for(key);
  if (!site) return unknown_site(key);
  Json kept;
  {
    std::lock_guard lock(_FEED_LOCK);
    auto fetched = _fetch(*site, TOP_READ, profile);
    if (auto* text = std::get_if<std::string>(&fetched)) return *text;
    _keep(*site, std::get<std::vector<Json>>(fetched));
    start_watching();
    kept = read_history().value(key, Json::object());
  }
  const double since = base::clock().time() - days * 86400.0;
  std::vector<Json> within;
  for (const auto& [post_key, post] : kept.items())
    if (post.is_object() && epoch_of(post.value("at", Json())) >= since && epoch_of(post.value("at", Json())) > 0)
      within.push_back(post);
  const std::string span = " posts of the last " + std::to_string(days) + " days";
  if (within.empty())
    return "No " + site->name + span +
           " kept yet: Orvessa keeps those it reads, every 15 minutes while its Chrome tab is open.";
  auto score = [](const Json& post) {
    long long total = 0;
    for (const char* name : {"likes", "reposts", "comments"}) {
      const long long more = detail::_count(post, name);
      total = more > std::numeric_limits<long long>::max() - total ? std::numeric_limits<long long>::max()
                                                                    : total + more;
    }
    return total;
  };
  std::vector<Json> ranked = within;
  std::stable_sort(ranked.begin(), ranked.end(), [&](const Json& a, const Json& b) { return score(a) > score(b); });
  if (ranked.size() > static_cast<std::size_t>(std::max(count, 0))) ranked.resize(std::max(count, 0));
  return "The top " + site->name + span + ", by likes + reposts + comments, of the " +
         std::to_string(within.size()) + " Orvessa has read (counts as last seen). " + std::string(FEED_LINKS) +
         "\n\n" + shown_list(ranked);
}

PageAnswer _page_answer(const std::string& answer) {
  auto json = answer.empty() ? std::optional<Json>(Json::object()) : base::try_parse_json(answer);
  if (!json || !json->is_object()) throw BadAnswer("the page gave no JSON: " + answer.substr(0, 200));
  if (json->value("signin", false)) return {.signed_out = true};
  if (!json->contains("posts")) return {};
  return {.posts = as_posts((*json)["posts"])};
}

std::string _key(const Json& post) {
  const Json link = post.value("link", Json());
  if (link.is_string() && !link.get<std::string>().empty()) return link.get<std::string>();
  return base::text::slice(post.value("text", std::string()), 0, 200);
}

namespace detail {

long long _count(const Json& post, const char* name) {
  constexpr long long largest = std::numeric_limits<long long>::max();
  const Json value = post.value(name, Json());
  if (value.is_number_unsigned()) return std::min<unsigned long long>(value.get<unsigned long long>(), largest);
  if (value.is_number_integer()) return std::max(value.get<long long>(), 0LL);
  if (!value.is_number_float()) return 0;
  const double number = value.get<double>();
  if (!(number > 0)) return 0;  // NaN as well
  // 2^63, the first double past the largest whole number.
  if (number >= 9223372036854775808.0) return largest;
  return static_cast<long long>(number);
}

}  // namespace detail

std::string _shown(int i, const Json& post) {
  std::string out = "[" + std::to_string(i) + "] " + post.value("text", std::string());
  const long long likes = detail::_count(post, "likes"), reposts = detail::_count(post, "reposts"),
                  comments = detail::_count(post, "comments");
  if (likes || reposts || comments)
    out += "\n" + std::to_string(likes) + " likes \u00b7 " + std::to_string(reposts) + " reposts \u00b7 " +
           std::to_string(comments) + " comments";
  if (const double at = epoch_of(post.value("at", Json())); at > 0)
    out += " \u00b7 posted " + base::format_local(at, "%a %Y-%m-%d %H:%M");
  const Json link = post.value("link", Json());
  if (link.is_string() && !link.get<std::string>().empty()) out += "\n" + link.get<std::string>();
  return out;
}

namespace detail {

void _watch_pass() {
  std::lock_guard lock(_FEED_LOCK);
  for (const FeedSite& site : FEEDS()) {
    auto known = _feed.tabs.find(site.key);
    if (known == _feed.tabs.end()) continue;
    try {
      if (!_running(CHROME_NAME)) continue;
      const std::string exists = _chrome(
          "tab exists",
          "try\nset t to tab id ((item 2 of argv) as integer) of window id ((item 1 of argv) as integer)\n"
          "return true\non error\nreturn false\nend try",
          {std::to_string(known->second.first), std::to_string(known->second.second)});
      if (exists != "true") continue;
      if (auto posts = _collect(site, WATCH_READ, "")) _keep(site, *posts);
    } catch (const std::exception& error) {
      base::log::line("Feed " + site.key + " not read: " + error.what());
    }
  }
}

void _forget_feeds() {
  Watcher& w = watcher();
  {
    std::lock_guard lock(w.mu);
    w.stop = true;
  }
  w.wake.notify_all();
  if (w.thread.joinable()) w.thread.join();
  std::lock_guard lock(_FEED_LOCK);
  _feed = FeedState{};
}

}  // namespace detail

}  // namespace mac
