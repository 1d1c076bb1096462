#pragma once
// The notices and speech role: notifications and offers, the banners on screen, the alerts of a
// dictation that did not start, reading aloud and the chimes. Each default is what the core
// does without the operation.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class Notices : public BackendRole {
 public:
  // A notification whose click opens a chat (chat: the saved chat, or null), and offers to join
  // the meeting at meeting_url when given.
  virtual void notify(const std::string& /*title*/, const std::string& /*text*/,
                      const base::Json& /*chat*/ = nullptr,
                      const std::string& /*meeting_url*/ = "") {}
  // A notification with a button that runs act.
  virtual void offer(const std::string& /*title*/, const std::string& /*text*/,
                     const std::string& /*button*/, std::function<void()> /*act*/,
                     const std::string& /*meeting_url*/ = "") {}
  // Notification banners on screen not read yet.
  virtual std::vector<MessageRow> notifications() { return {}; }
  // Puts a received sign-in code on the clipboard (with notifications).
  virtual void copy_code(const std::string& /*code*/) {}
  virtual Texts live_activities() { return {}; }
  // Tells the user that dictation did not start (the helper's exit status, or none).
  virtual void dictation_failed(std::optional<int> /*status*/) {}
  // runs: (language code, text) pairs read one after another; with after, added to that
  // reading.
  virtual ReadingHandle speak(const Combos& /*runs*/, const ReadingHandle& /*after*/ = {}) {
    return {};
  }
  virtual bool speaking() { return false; }
  virtual void stop_speaking() {}
  // The sound of dictation or recording starting or stopping.
  virtual void chime(bool /*start*/) {}
};

}  // namespace core
