#pragma once
// The tool setTimer: a timer for some minutes or an alarm at a clock time, rung by a shell
// that sleeps on after the helper has ended and then shows a notification. One per message.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {

struct SetTimer {
  struct Arguments {
    std::optional<long long> minutes;
    std::optional<std::string> at;
    std::optional<std::string> label;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // The shell line that rings the timer: $1 the seconds to sleep, $2 the label, which reaches
  // the notification only as an item of argv, never as script text.
  static constexpr std::string_view command =
      "sleep \"$1\"; /usr/bin/osascript -e 'on run argv' -e 'display notification (item 1 of argv) with title "
      "\"Orvessa\" sound name \"Glass\"' -e 'end run' \"$2\"";

  // Whether this message has set its timer; the streamed chat puts it back before each message.
  static std::atomic<bool> set;

  // Refusals are texts; a shell that cannot start is thrown (std::system_error) and leaves
  // `set` as it was.
  static std::string call(const Arguments& arguments);
};

std::shared_ptr<Tool> makeSetTimer();

}  // namespace vimbry::calendar
