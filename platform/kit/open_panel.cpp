#include "platform/kit/open_panel.h"

#include <algorithm>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>

#include "base/text.h"

#include "platform/desktop/run_loop.h"

namespace platform {
namespace {

struct Panels {
  std::mutex mu;
  std::deque<std::optional<std::vector<std::string>>> answers;
  std::vector<OpenPanel> shown;
  int up = 0;
};

Panels& panels() {
  static auto* p = new Panels;
  return *p;
}

// The extensions a uniform type the program asks for covers; any other type names an extension.
std::vector<std::string> extensions_of(const std::string& type) {
  if (type == "public.image")
    return {"png", "jpg", "jpeg", "gif", "tiff", "tif", "heic", "bmp", "webp"};
  if (type == "com.adobe.pdf") return {"pdf"};
  if (type == "public.zip-archive") return {"zip"};
  return {type};
}

// Whether the dialog lets the user pick the path at all.
bool pickable(const OpenPanel& panel, const std::string& path) {
  std::error_code ec;
  if (std::filesystem::is_directory(path, ec)) {
    if (panel.can_choose_directories) return true;
    return std::find(panel.allowed_content_types.begin(), panel.allowed_content_types.end(),
                     "public.folder") != panel.allowed_content_types.end();
  }
  if (!panel.can_choose_files) return false;
  if (panel.allowed_content_types.empty()) return true;
  std::string extension = std::filesystem::path(path).extension().string();
  if (!extension.empty()) extension = base::text::lower(extension.substr(1));
  return std::any_of(panel.allowed_content_types.begin(), panel.allowed_content_types.end(),
                     [&](const std::string& type) {
                       const auto covered = extensions_of(type);
                       return std::find(covered.begin(), covered.end(), extension) != covered.end();
                     });
}

}  // namespace

std::optional<std::vector<std::string>> run_open_panel(const OpenPanel& panel) {
  RunLoop& loop = main_run_loop();
  if (!loop.is_main_thread()) throw std::logic_error("an open dialog runs on the main thread only");
  auto& p = panels();
  {
    std::lock_guard lock(p.mu);
    p.shown.push_back(panel);
    ++p.up;
  }
  std::optional<std::vector<std::string>> answer;
  loop.run_in_mode_until(ModalPanelRunLoopMode, [&] {
    std::lock_guard lock(p.mu);
    if (p.answers.empty()) return false;
    answer = std::move(p.answers.front());
    p.answers.pop_front();
    return true;
  });
  std::lock_guard lock(p.mu);
  --p.up;
  // Only what the dialog lets the user pick; one path only when it does not allow several.
  if (answer) std::erase_if(*answer, [&](const std::string& path) { return !pickable(panel, path); });
  if (answer && answer->empty()) answer.reset();
  if (answer && !panel.allows_multiple_selection && answer->size() > 1) answer->resize(1);
  return answer;
}

namespace sim {

void answer_open_panel(std::optional<std::vector<std::string>> paths) {
  {
    auto& p = panels();
    std::lock_guard lock(p.mu);
    p.answers.push_back(std::move(paths));
  }
  main_run_loop().wake();
}

std::vector<OpenPanel> shown_open_panels() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  return p.shown;
}

bool open_panel_up() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  return p.up > 0;
}

void reset_open_panels() {
  auto& p = panels();
  std::lock_guard lock(p.mu);
  p.answers.clear();
  p.shown.clear();
}

}  // namespace sim
}  // namespace platform
