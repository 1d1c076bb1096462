#include "ui/pictures.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <mutex>
#include <utility>

#include "base/resources.h"

namespace ui::detail {
namespace {

constexpr double MARK_POINTS = 18;
constexpr const char* ACCESSIBILITY_NAME = "Orvessa";
constexpr std::size_t MARKS_KEPT = 2;

}  // namespace

std::shared_ptr<platform::Image> _mark(const std::string& name) {
  static std::mutex mu;
  static std::deque<std::pair<std::string, std::shared_ptr<platform::Image>>> cache;
  std::lock_guard lock(mu);
  // Kept by the file's whole path: the resource folder is read at each call.
  const auto dir = base::resources_dir();
  const std::string key = (dir / name).string();
  for (const auto& [k, image] : cache)
    if (k == key) return image;
  auto one = platform::Image::from_file((dir / (name + ".png")).string());
  auto two = platform::Image::from_file((dir / (name + "@2x.png")).string());
  if (!one || !two) return nullptr;
  auto mark = platform::Image::make({MARK_POINTS, MARK_POINTS});
  mark->representations = {one->representations.at(0), two->representations.at(0)};
  mark->is_template = true;
  mark->accessibility_description = ACCESSIBILITY_NAME;
  cache.emplace_back(key, mark);
  if (cache.size() > MARKS_KEPT) cache.pop_front();
  return mark;
}

std::shared_ptr<platform::Image> _mark_icon(double size) {
  if (auto mark = _mark("menubar")) return mark->copy_sized({size, size});
  auto symbol = platform::Image::symbol("keyboard.fill", size);
  symbol->accessibility_description = ACCESSIBILITY_NAME;
  return symbol;
}

std::shared_ptr<platform::Image> _symbol(const std::string& name, double size) {
  return platform::Image::symbol(name, size);
}

}  // namespace ui::detail
