#include "platform/kit/window_server.h"

#include <cairo.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/desktop/screen.h"
#include "platform/desktop/screen_capture.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/fonts_cairo.h"

namespace platform::window_server {
namespace {

// Window numbers, given at first sight and kept while the window lives.
struct Numbers {
  std::mutex mu;
  struct Entry {
    std::weak_ptr<const void> window;
    int number = 0;
  };
  std::map<const void*, Entry> by_window;
  std::map<const void*, int> layers;
  int next = 100;

  int of(const std::shared_ptr<const void>& window) {
    std::lock_guard lock(mu);
    auto& entry = by_window[window.get()];
    if (entry.number == 0 || entry.window.expired()) entry = {window, next++};
    return entry.number;
  }
  int layer(const void* window) {
    std::lock_guard lock(mu);
    auto it = layers.find(window);
    return it == layers.end() ? 0 : it->second;
  }
};

Numbers& numbers() {
  static auto* n = new Numbers;
  return *n;
}

// The first screen's height: AppKit's y upwards turns into the window server's y downwards.
double first_screen_height() {
  auto frames = screens();
  return frames.empty() ? 0 : frames.front().height;
}

std::string owner_name(pid_t pid) {
  auto app = workspace::application_with_pid(pid);
  return app ? app->localized_name : "";
}

std::optional<std::string> text_of(ax::sim::Node& node, const std::string& attribute) {
  auto [error, value] = node.get(attribute);
  if (error != ax::Success) return std::nullopt;
  const auto* text = value.get<std::string>();
  return text ? std::optional(*text) : std::nullopt;
}

std::optional<ax::Rect> rect_of(ax::sim::Node& node) {
  auto [pe, position] = node.get("AXPosition");
  auto [se, size] = node.get("AXSize");
  const auto* p = position.get<ax::Point>();
  const auto* s = size.get<ax::Size>();
  if (pe != ax::Success || se != ax::Success || !p || !s) return std::nullopt;
  return ax::Rect{p->x, p->y, s->width, s->height};
}

// The applications whose windows show, front application first, then from the last launched.
std::vector<pid_t> applications_front_to_back() {
  const pid_t own = ::getpid();
  std::vector<pid_t> order;
  if (auto front = workspace::frontmost_application(); front && front->pid != own)
    order.push_back(front->pid);
  auto running = workspace::running_applications();
  for (auto it = running.rbegin(); it != running.rend(); ++it)
    if (it->pid != own && std::find(order.begin(), order.end(), it->pid) == order.end())
      order.push_back(it->pid);
  return order;
}

// What one entry of the list stands for, to draw it.
struct Shown {
  WindowInfo info;
  std::shared_ptr<Window> own;
  std::shared_ptr<ax::sim::Node> node;
};

std::vector<Shown> shown_windows() {
  std::vector<Shown> out;
  const bool names = preflight_screen_capture_access();
  const double height = first_screen_height();
  const pid_t own = ::getpid();
  auto own_windows = application::windows();
  for (auto it = own_windows.rbegin(); it != own_windows.rend(); ++it) {
    const auto& window = *it;
    if (!window->visible()) continue;
    Rect frame = window->frame();
    WindowInfo info{numbers().of(window), window->level, own, owner_name(own),
                    names ? window->title : "",
                    {frame.x, height - frame.y - frame.height, frame.width, frame.height}};
    out.push_back({std::move(info), window, nullptr});
  }
  std::lock_guard lock(ax::sim::tree_lock());
  for (pid_t pid : applications_front_to_back()) {
    const std::string owner = owner_name(pid);
    for (const auto& node : ax::sim::application(pid)->children()) {
      if (text_of(*node, "AXRole") != "AXWindow") continue;
      auto bounds = rect_of(*node);
      if (!bounds) continue;
      WindowInfo info{numbers().of(node), numbers().layer(node.get()), pid, owner,
                      names ? text_of(*node, "AXTitle").value_or("") : "", *bounds};
      out.push_back({std::move(info), nullptr, node});
    }
  }
  return out;
}

// The static texts of a window's tree at their rectangles, each in a font as tall as it.
void draw_texts(cairo_t* cr, ax::sim::Node& node) {
  if (text_of(node, "AXRole") == "AXStaticText") {
    auto text = text_of(node, "AXValue");
    if (!text || text->empty()) text = text_of(node, "AXTitle");
    auto rect = rect_of(node);
    if (text && rect && rect->height > 0) {
      Font font;
      font.size = std::clamp(rect->height * 0.7, 8.0, 64.0);
      fonts::draw(cr, *text, rect->x, rect->y, font);
    }
  }
  for (const auto& child : node.children()) draw_texts(cr, *child);
}

void draw_window(cairo_t* cr, const Shown& shown) {
  const auto& b = shown.info.bounds;
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_rectangle(cr, b.x, b.y, b.width, b.height);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
  cairo_set_line_width(cr, 1);
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 0, 0, 0);
  if (shown.own) {
    fonts::draw(cr, shown.own->title, b.x + 8, b.y + 6, Font{});
  } else {
    std::lock_guard lock(ax::sim::tree_lock());
    draw_texts(cr, *shown.node);
  }
}

// Cairo's premultiplied native-endian ARGB words as straight RGBA bytes.
ImageRep rgba_of(cairo_surface_t* surface) {
  cairo_surface_flush(surface);
  ImageRep rep;
  rep.pixels_wide = cairo_image_surface_get_width(surface);
  rep.pixels_high = cairo_image_surface_get_height(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  rep.rgba.reserve(std::size_t(rep.pixels_wide) * std::size_t(rep.pixels_high) * 4);
  for (int y = 0; y < rep.pixels_high; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::ptrdiff_t(y) * stride);
    for (int x = 0; x < rep.pixels_wide; ++x) {
      const std::uint32_t p = row[x];
      const unsigned a = p >> 24;
      auto straight = [a](unsigned c) {
        return std::uint8_t(a == 0 ? 0 : std::min(255u, (c * 255 + a / 2) / a));
      };
      rep.rgba.push_back(straight((p >> 16) & 0xff));
      rep.rgba.push_back(straight((p >> 8) & 0xff));
      rep.rgba.push_back(straight(p & 0xff));
      rep.rgba.push_back(std::uint8_t(a));
    }
  }
  return rep;
}

}  // namespace

std::vector<WindowInfo> on_screen_windows() {
  std::vector<WindowInfo> out;
  for (auto& shown : shown_windows()) out.push_back(std::move(shown.info));
  return out;
}

int window_number(const Window& window) {
  return numbers().of(window.shared_from_this());
}

std::shared_ptr<Image> capture(std::optional<int> below) {
  if (!preflight_screen_capture_access()) return nullptr;
  auto shown = shown_windows();
  if (below) {
    auto it = std::find_if(shown.begin(), shown.end(),
                           [&](const Shown& s) { return s.info.number == *below; });
    if (it == shown.end()) return nullptr;
    shown.erase(shown.begin(), it + 1);
  }
  // The desktop: the union of the screens, turned into the window server's coordinates.
  const double height = first_screen_height();
  double left = 0, top = 0, right = 0, bottom = 0;
  bool first = true;
  for (const auto& s : screens()) {
    const double y = height - s.y - s.height;
    left = first ? s.x : std::min(left, s.x);
    top = first ? y : std::min(top, y);
    right = first ? s.x + s.width : std::max(right, s.x + s.width);
    bottom = first ? y + s.height : std::max(bottom, y + s.height);
    first = false;
  }
  const int width = int(std::ceil(right - left)), high = int(std::ceil(bottom - top));
  if (width <= 0 || high <= 0) return nullptr;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, high);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 0.25, 0.35, 0.5);  // the desktop picture
  cairo_paint(cr);
  cairo_translate(cr, -left, -top);
  for (auto it = shown.rbegin(); it != shown.rend(); ++it) draw_window(cr, *it);
  cairo_destroy(cr);
  auto image = Image::make(Size{double(width), double(high)});
  image->representations.push_back(rgba_of(surface));
  cairo_surface_destroy(surface);
  return image;
}

namespace sim {

void set_layer(const std::shared_ptr<ax::sim::Node>& window, int layer) {
  std::lock_guard lock(numbers().mu);
  numbers().layers[window.get()] = layer;
}

int window_number(const std::shared_ptr<ax::sim::Node>& window) { return numbers().of(window); }

void reset() {
  std::lock_guard lock(numbers().mu);
  numbers().by_window.clear();
  numbers().layers.clear();
}

}  // namespace sim

}  // namespace platform::window_server
