#include "platform/desktop/screen.h"

#include <mutex>

#include "base/files.h"
#include "base/json.h"
#include "platform/desktop/quartz_events.h"
#include "platform/system/sim_dir.h"

namespace platform {
namespace {

std::mutex screen_lock;
std::vector<ScreenFrame> frames{{0, 0, 1440, 900}};
std::vector<ScreenFrame> visible;  // empty: each frame less the menu bar

std::filesystem::path names_file() { return sim_dir() / "screens.json"; }

}  // namespace

std::vector<ScreenFrame> screens() {
  std::lock_guard lock(screen_lock);
  return frames;
}

std::vector<ScreenFrame> visible_frames() {
  std::lock_guard lock(screen_lock);
  if (!visible.empty()) return visible;
  std::vector<ScreenFrame> out = frames;
  if (!out.empty()) out[0].height -= MENU_BAR_HEIGHT;
  return out;
}

Point mouse_location() {
  auto [x, y] = quartz::mouse_location();
  double h = 0;
  {
    std::lock_guard lock(screen_lock);
    if (!frames.empty()) h = frames[0].y + frames[0].height;
  }
  return {x, h - y};
}

std::vector<std::string> screen_names() {
  std::vector<std::string> names;
  if (base::files::exists(names_file())) {
    base::Json kept = read_sim_object(names_file());
    if (auto list = kept.find("names"); list != kept.end() && list->is_array())
      for (const auto& name : *list)
        if (name.is_string()) names.push_back(name.get<std::string>());
    return names;
  }
  std::size_t count = screens().size();
  for (std::size_t i = 0; i < count; ++i)
    names.push_back(i == 0 ? "Built-in Display" : "Display " + std::to_string(i + 1));
  return names;
}

namespace sim {
void set_screen_names(const std::vector<std::string>& names) {
  base::files::make_private_dir(sim_dir());
  base::files::write_atomic(names_file(), base::dump(base::Json{{"names", names}}, {.ensure_ascii = false}));
}

void set_screens(std::vector<ScreenFrame> f, std::vector<ScreenFrame> v) {
  std::lock_guard lock(screen_lock);
  frames = std::move(f);
  visible = std::move(v);
}
}  // namespace sim

}  // namespace platform
