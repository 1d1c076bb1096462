#include "platform/kit/cursor.h"

#include <fmt/format.h>

namespace platform::cursor {

std::optional<std::string> frame_resize(int position, int directions) {
  return fmt::format("frameResize:{}:{}", position, directions);
}

}  // namespace platform::cursor
