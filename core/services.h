#pragma once
// What the core needs of the model access and chat agent and of the memory, automation and
// background work, as function slots. Orvessa's start-up fills them with the real ones and
// tests with fakes; each slot's default does no harm (nothing done, nothing found).
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"
#include "core/rewrite_prompts.h"

namespace core {

class TextControl;

// One call of the model operation: the prompt sent before the text, the time limit in seconds
// and, for a streamed reply, the callback given the reply so far (it may throw Cancelled).
struct ReviseCall {
  std::string prompt = std::string(REVISE_PROMPT);
  PromptId prompt_id = PromptId::other;
  double timeout = 30;
  std::function<void(const std::string&)> on_text{};
};

// One message of a chat kept in the memory, as `chat_lines` gives it.
struct ChatLine {
  std::string direction;  // "sent" or "received"
  std::string sender;
  std::string text;
};

struct Services {
  // ---- Model access and chat agent
  // Asks `vimbry --available` whether the on-device model can be used; run once at start-up
  // on a thread of its own when the vendor is "apple".
  std::function<void()> apple_available = [] {};
  // The chat's one-time probes (the script sandbox, the helper's tool list, the key), run once
  // at start-up on a thread of its own, so that the first chat turn does not wait on them.
  std::function<void()> chat_warm_up = [] {};
  // Opens, brings forward or closes the chat window (unless paused).
  std::function<void(TextControl&)> open_chat = [](TextControl&) {};
  // One chat turn for a message sent from the chat window; run as a job on the worker.
  std::function<void(TextControl&, const ChatMessage&)> chat_reply = [](TextControl&,
                                                                         const ChatMessage&) {};
  // The model's reply to a text, blocking; failures are thrown. The default has no model.
  std::function<std::string(const std::string& text, const base::Json& settings,
                            const std::string& api_key, const ReviseCall& call)>
      revise = [](const std::string&, const base::Json&, const std::string&,
                  const ReviseCall&) { return std::string(); };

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
  // The remembered facts about the user, oldest first.
  std::function<std::vector<std::string>()> facts = [] { return std::vector<std::string>(); };
  // The last `count` messages of one chat, oldest first.
  std::function<std::vector<ChatLine>(const std::string& app, const std::string& channel,
                                      int count)>
      chat_lines = [](const std::string&, const std::string&, int) {
        return std::vector<ChatLine>();
      };
  // Up to `count` texts the user sent, in Hebrew or not, the channel's first; throws when the
  // memory cannot be read.
  std::function<std::vector<std::string>(bool hebrew, const std::string& channel, int count)>
      sent_samples = [](bool, const std::string&, int) { return std::vector<std::string>(); };
  // The chat applications whose messages the memory reads.
  std::vector<std::string> chat_apps{};

  // ---- The system
  // The operating system's product version ("27.0"), none where the system gives none.
  std::function<std::optional<std::string>()> product_version = [] {
    return std::optional<std::string>();
  };
};

}  // namespace core
