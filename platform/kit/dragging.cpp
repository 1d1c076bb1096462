#include "platform/kit/dragging.h"

#include <mutex>
#include <stdexcept>

#include "platform/desktop/run_loop.h"

namespace platform {
namespace {

std::mutex sessions_lock;
std::vector<DraggingSession> sessions;

}  // namespace

void begin_dragging_session(const std::shared_ptr<View>& view, std::vector<DraggingItem> items,
                            const DraggingSource& source) {
  if (!main_run_loop().is_main_thread()) {
    throw std::logic_error("a drag begins on the main thread only");
  }
  if (items.empty()) throw std::invalid_argument("a drag needs at least one item");
  std::lock_guard lock(sessions_lock);
  sessions.push_back({view, std::move(items), source.source_operation_mask()});
}

namespace sim {

std::vector<DraggingSession> dragging_sessions() {
  std::lock_guard lock(sessions_lock);
  return sessions;
}

void reset_dragging() {
  std::lock_guard lock(sessions_lock);
  sessions.clear();
}

}  // namespace sim
}  // namespace platform
