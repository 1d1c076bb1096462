#include "mac/input_sources.h"

#include <atomic>
#include <map>
#include <optional>

#include "base/clock.h"
#include "base/guarded.h"
#include "base/text.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "mac/interface.h"
#include "mac/key_filter.h"
#include "platform/desktop/input_sources.h"
#include "platform/desktop/run_loop.h"

namespace mac {

namespace tis = platform::tis;

const std::vector<std::pair<std::string, std::vector<std::string>>> LAYOUTS{
    {"en", {"com.apple.keylayout.USExtended", "com.apple.keylayout.ABC", "com.apple.keylayout.US"}},
    {"he", {"com.apple.keylayout.Hebrew-PC", "com.apple.keylayout.Hebrew"}},
};

namespace {

constexpr std::size_t ID_LIMIT = 255;  // bytes of an id read as UTF-8

std::atomic<bool> hebrew_now{false};
std::atomic<double> we_switched{0};

// Main thread only.
struct Sources {
  bool listed = false;
  std::map<std::string, tis::InputSourceRef> by_id;
  tis::Observer observer;
};
Sources& sources() {
  static Sources s;
  return s;
}

base::Guarded<LayoutHooks>& layout_hooks() {
  static base::Guarded<LayoutHooks> h;
  return h;
}

std::optional<std::string> id_of(const tis::InputSourceRef& source) {
  auto id = tis::input_source_id(source);
  if (!id || id->size() > ID_LIMIT) return std::nullopt;
  return base::text::valid_utf8(*id);
}

const std::vector<std::string>& ids_of(const std::string& language) {
  static const std::vector<std::string> none;
  for (const auto& [lang, ids] : LAYOUTS)
    if (lang == language) return ids;
  return none;
}

void refresh() {
  auto id = id_of(tis::copy_current_keyboard_input_source());
  const auto& he = ids_of("he");
  hebrew_now = id && std::find(he.begin(), he.end(), *id) != he.end();
}

// A user who deleted three times within 5 s and then switched layouts by hand typed on the
// wrong one; a switch the program made itself says nothing about the user.
void offer_wrong_layout_tip() {
  const double now = base::clock().monotonic();
  if (now - we_switched.load() <= 1.0) return;
  int recent = 0;
  for (double t : recent_deletes())
    if (now - t <= 5.0) ++recent;
  if (recent < 3) return;
  const LayoutHooks h = layout_hooks().get();
  if (!h.tip) return;
  std::string text;
  if (core::setting_on("auto_convert")) {
    text = tr(
        "Typed in the wrong layout? No need to delete it: Orvessa fixes the word when you press "
        "Space, and {} switches what you just typed.");
    const std::string label = core::hotkey_label(core::setting_text("flip_key"));
    if (auto at = text.find("{}"); at != std::string::npos) text.replace(at, 2, label);
  } else {
    text = tr(
        "Typed in the wrong layout? Turn on Switch Hebrew ⇄ English as you type in Settings, and "
        "Orvessa fixes the word when you press Space.");
  }
  h.tip("layout", text);
}

void changed() {
  refresh();
  offer_wrong_layout_tip();
  auto follow = layout_hooks().with([](const LayoutHooks& h) { return h.follow_keyboard; });
  if (follow) follow();
}

void select_layout(const std::string& language) {
  we_switched = base::clock().monotonic();
  Sources& s = sources();
  if (!s.listed) {
    // Read once: a layout enabled later is seen after a restart.
    for (const auto& source : tis::create_input_source_list(false))
      if (auto id = id_of(source)) s.by_id.emplace(*id, source);
    s.listed = true;
  }
  for (const std::string& id : ids_of(language)) {
    auto it = s.by_id.find(id);
    if (it == s.by_id.end()) continue;
    tis::select_input_source(it->second);
    return;
  }
}

}  // namespace

bool hebrew() { return hebrew_now.load(std::memory_order_relaxed); }

void watch_layout() {
  refresh();
  sources().observer = tis::observe_selected_source_changes(changed);
}

void set_layout(const std::string& language) {
  platform::main_run_loop().perform([language] { select_layout(language); });
}

void set_layout_hooks(LayoutHooks h) {
  layout_hooks().set(std::move(h));
}

void reset_input_sources() {
  sources() = Sources{};
  hebrew_now = false;
  we_switched = 0;
  set_layout_hooks({});
}

}  // namespace mac
