#pragma once
// What the core needs of the model access and chat agent and of the memory, automation and
// background work, as function slots. Orvessa's start-up fills them with the real ones and
// tests with fakes; each slot's default does no harm (nothing done, nothing found).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace core {

class TextControl;

struct Services {
  // ---- Model access and chat agent
  // Asks `vimbry --available` whether the on-device model can be used; run once at start-up
  // on a thread of its own when the vendor is "apple".
  std::function<void()> apple_available = [] {};
  // Opens, brings forward or closes the chat window (unless paused).
  std::function<void(TextControl&)> open_chat = [](TextControl&) {};

  // ---- Memory, automation and background work
  // The embedding child's whole work; returns when standard input closes.
  std::function<void()> serve_embeddings = [] {};
  // Sets the memory's new-rows hook to fire the tasks that wait for a received message.
  std::function<void()> hook_new_rows = [] {};
  // The bodies of the background threads; the real ones never return.
  std::function<void(TextControl&)> remember_loop = [](TextControl&) {};
  std::function<void(TextControl&)> task_loop = [](TextControl&) {};
  std::function<void(TextControl&)> nudge_loop = [](TextControl&) {};
  std::function<void(TextControl&)> notification_loop = [](TextControl&) {};
  std::function<void(TextControl&, bool hands_free)> toggle_dictation = [](TextControl&, bool) {};
  std::function<void(TextControl&)> stop_dictation = [](TextControl&) {};
  // The memory's `add`: keeps message rows, skipping empty texts and rows already kept.
  std::function<void(const std::vector<MessageRow>&)> add = [](const std::vector<MessageRow>&) {};

  // ---- The system
  // The operating system's product version ("27.0"), none where the system gives none.
  std::function<std::optional<std::string>()> product_version = [] {
    return std::optional<std::string>();
  };
};

}  // namespace core
