#include "mac/link_tap.h"

#include <atomic>
#include <deque>
#include <memory>
#include <mutex>

#include "base/clock.h"
#include "core/daemon.h"
#include "mac/ax.h"
#include "mac/chrome_menus.h"
#include "mac/fixes_menu.h"
#include "mac/key_filter.h"
#include "platform/desktop/quartz_events.h"

namespace mac {
namespace {

namespace ax = platform::ax;
namespace q = platform::quartz;

constexpr int CLIMB_LEVELS = 8;
constexpr std::size_t INSIDE_QUEUED = 300;
constexpr double WAKE_WAIT = 0.3;  // an application builds its tree in this time once asked

struct LinkTap {
  std::mutex mu;
  std::shared_ptr<q::Tap> tap;     // `_link_tap`
  std::function<bool()> paused;
  std::atomic<bool> swallowed{false};  // `_link_swallowed`: written by the tap's callback alone
  // The clicks being decided, each on a thread of its own: a reset waits for them, so none
  // reaches into the next simulated Mac.
  std::shared_ptr<core::ThreadGroup> clicks = core::ThreadGroup::create();
};

LinkTap& link_tap_state() {
  static auto* s = new LinkTap;
  return *s;
}

bool web_address(const std::optional<std::string>& url) {
  return url && (url->starts_with("http://") || url->starts_with("https://"));
}

// The link at the point in one look, and the element the point hit (none: nothing there).
std::pair<std::string, ax::Element> link_once(double x, double y) {
  ax::Element hit;
  if (ax::copy_element_at_position(ax::create_system_wide(), x, y, hit) != ax::Success || !hit) return {};
  std::optional<ax::Element> node = hit;
  for (int level = 0; level < CLIMB_LEVELS && node && !_is_web_area(*node); ++level) {
    if (auto url = _ax_text(*node, "AXURL"); web_address(url)) return {*url, hit};
    node = _parent(*node);
  }
  return {_link_inside(hit, x, y), hit};
}

// The click given back as it came: the press, then the same made into a release, both marked
// so that no filter of the program's own takes them again.
void _link_click(const q::Event& press) {
  auto down = q::create_copy(press);
  down->user_data = OURS;
  auto up = q::create_copy(*down);
  up->type = q::LeftMouseUp;
  q::post(down);
  q::post(up);
}

// Off the tap: the link and the profiles, then the pick menu at the mouse, or the click back.
void _link_menu(const q::Event& press) {
  const std::string link = _link_at(press.x, press.y);
  auto profiles = link.empty() ? std::vector<ChromeProfile>{} : chrome_profiles();
  if (profiles.empty()) {
    _link_click(press);
    return;
  }
  std::vector<MenuEntry> entries;
  for (std::size_t i = 0; i < profiles.size(); ++i)
    entries.emplace_back(std::make_pair(profiles[i].name, std::to_string(i)));
  auto chosen = _menu_pick(std::nullopt, entries);
  if (chosen) _open_in_chrome_now(link, profiles[std::stoul(*chosen)].item);
}

q::EventRef on_click(q::Tap& tap, q::EventType type, q::EventRef event) {
  auto& s = link_tap_state();
  if (type == q::TapDisabledByTimeout || type == q::TapDisabledByUserInput) {
    q::tap_enable(tap, true);
    return event;
  }
  if (event->user_data == OURS) return event;
  if (type == q::LeftMouseUp) return s.swallowed.exchange(false) ? nullptr : event;
  if (type != q::LeftMouseDown) return event;
  std::function<bool()> paused;
  {
    std::lock_guard lock(s.mu);
    paused = s.paused;
  }
  const std::uint64_t held = event->flags & MODIFIER_MASK;
  if ((paused && paused()) || held != (q::FlagMaskAlternate | q::FlagMaskShift)) return event;
  s.swallowed = true;
  s.clicks->start("kelbrin_link", [press = *event] { _link_menu(press); });
  return nullptr;
}

}  // namespace

std::string _link_inside(const ax::Element& hit, double x, double y) {
  std::deque<ax::Element> queue{hit};
  std::size_t queued = 1;
  while (!queue.empty()) {
    ax::Element element = std::move(queue.front());
    queue.pop_front();
    if (!(element == hit) && !_is_web_area(element)) {
      auto url = _ax_text(element, "AXURL");
      auto position = _ax_pair(element, "AXPosition", PairKind::point);
      auto size = _ax_pair(element, "AXSize", PairKind::size);
      if (web_address(url) && position && size && x >= position->first && x <= position->first + size->first &&
          y >= position->second && y <= position->second + size->second)
        return *url;
    }
    if (queued > INSIDE_QUEUED) continue;
    for (auto& child : _children(element)) {
      queue.push_back(std::move(child));
      ++queued;
    }
  }
  return {};
}

std::string _link_at(double x, double y) {
  auto [link, hit] = link_once(x, y);
  if (!link.empty() || !hit) return link;
  // Chromium and Electron applications build their tree only once asked.
  pid_t owner = 0;
  if (ax::get_pid(hit, owner) != ax::Success) return {};
  ax::Element app = ax::create_application(owner);
  auto manual = _ax(app, "AXManualAccessibility");
  if (manual && manual->get<bool>() && *manual->get<bool>()) return {};
  ax::set_attribute_value(app, "AXManualAccessibility", true);
  base::clock().sleep(WAKE_WAIT);
  return link_once(x, y).first;
}

void start_link_tap(std::function<bool()> paused) {
  auto& s = link_tap_state();
  std::lock_guard lock(s.mu);
  s.paused = std::move(paused);
  // The system makes no active tap for a program without the Accessibility permission.
  if (s.tap || !ax::is_process_trusted()) return;
  s.tap = q::create_tap(q::mask_bit(q::LeftMouseDown) | q::mask_bit(q::LeftMouseUp), on_click);
}

std::shared_ptr<q::Tap> _link_tap() {
  auto& s = link_tap_state();
  std::lock_guard lock(s.mu);
  return s.tap;
}

void reset_link_tap() {
  auto& s = link_tap_state();
  {
    std::lock_guard lock(s.mu);
    if (s.tap) q::tap_enable(*s.tap, false);
    s.tap.reset();
  }
  // Outside the lock: a click given back passes through the tap's callback, which takes it.
  s.clicks->wait();
  std::lock_guard lock(s.mu);
  s.paused = nullptr;
  s.swallowed = false;
}

}  // namespace mac
