#pragma once
// AppKit's named system sounds (NSSound soundNamed:), played without waiting for their end.
//
// The simulated Mac has the system's sound names; it plays nothing aloud and records each
// sound played, in order.
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Sound {
 public:
  // The system sound of that name; nothing when there is none.
  static std::optional<Sound> soundNamed(const std::string& name);
  void play() const;  // returns at once
  const std::string& name() const { return name_; }

 private:
  explicit Sound(std::string name) : name_(std::move(name)) {}
  std::string name_;
};

namespace sim {

std::vector<std::string> played_sounds();
void reset_sounds();

}  // namespace sim

}  // namespace platform
