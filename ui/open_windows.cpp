#include "ui/open_windows.h"

#include <array>
#include <mutex>

namespace ui {
namespace {

// Read from other threads too (the back end asks whether a window is the clipboard's).
std::mutex mu;
std::array<std::shared_ptr<platform::Window>, 3> panels;

}  // namespace

void set_open_window(MainWindow which, std::shared_ptr<platform::Window> panel) {
  std::lock_guard lock(mu);
  panels[std::size_t(which)] = std::move(panel);
}

void clear_open_window(MainWindow which) { set_open_window(which, nullptr); }

std::shared_ptr<platform::Window> open_window(MainWindow which) {
  std::lock_guard lock(mu);
  return panels[std::size_t(which)];
}

}  // namespace ui
