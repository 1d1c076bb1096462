#include "platform/speech/sound.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <string_view>

namespace platform {
namespace {

constexpr std::array<std::string_view, 14> SYSTEM_SOUNDS{
    "Basso", "Blow", "Bottle", "Frog", "Funk", "Glass", "Hero",
    "Morse", "Ping", "Pop", "Purr", "Sosumi", "Submarine", "Tink"};

struct Played {
  std::mutex mu;
  std::vector<std::string> names;
};

Played& played() {
  static auto* p = new Played;  // played from threads that may outlive static destruction
  return *p;
}

}  // namespace

std::optional<Sound> Sound::soundNamed(const std::string& name) {
  if (std::find(SYSTEM_SOUNDS.begin(), SYSTEM_SOUNDS.end(), name) == SYSTEM_SOUNDS.end())
    return std::nullopt;
  return Sound(name);
}

void Sound::play() const {
  auto& p = played();
  std::lock_guard lock(p.mu);
  p.names.push_back(name_);
}

namespace sim {

std::vector<std::string> played_sounds() {
  auto& p = played();
  std::lock_guard lock(p.mu);
  return p.names;
}

void reset_sounds() {
  auto& p = played();
  std::lock_guard lock(p.mu);
  p.names.clear();
}

}  // namespace sim

}  // namespace platform
