#pragma once
// The tool runShortcut: lists the user's Shortcuts and runs one by name, with a text input,
// once the user allows it. Its description names the shortcuts, so the model knows them
// before it calls anything.
#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::places {

// The user's shortcut names as the shortcuts program lists them, read on first use and kept
// for the life of the list; none when the listing fails. Safe to read from several threads.
class ShortcutNames {
 public:
  const std::vector<std::string>& names();

 private:
  std::once_flag read_;
  std::vector<std::string> names_;
};

struct RunShortcut {
  enum class Action { list, run };

  struct Arguments {
    Action action = Action::list;
    std::optional<std::string> shortcut;
    std::optional<std::string> input;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // The process's names, read once whoever asks first.
  static ShortcutNames& names();

  // The comparison form of a name or a message: lower-cased, typographic quotes made straight,
  // spaces and tabs trimmed.
  static std::string plain(std::string_view text);

  // How long a shortcut may run, in seconds, before its process group is killed.
  static std::atomic<double> timeLimit;

  // Refusals and failures of the shortcut are texts; an input that cannot be written or a
  // program that cannot start is thrown.
  static std::string call(ShortcutNames& names, const Arguments& arguments);
};

std::shared_ptr<Tool> makeRunShortcut(ShortcutNames& names = RunShortcut::names());

}  // namespace vimbry::places
