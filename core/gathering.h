#pragma once
// The gathering role: what the memory's loops read from the Mac, the messages and windows on
// screen, the user's local data and the device's state. Each default is what the core does
// without the operation.
#include <optional>
#include <string>
#include <vector>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class Gathering : public BackendRole {
 public:
  // The messages the front application's chat shows.
  virtual std::vector<MessageRow> scrape_messages() { return {}; }
  // Keeps what shows up under a message just sent as its replies.
  virtual void watch_replies(const base::Json& /*context*/, const std::string& /*channel*/,
                             const std::string& /*text*/) {}
  // New lines the front window shows.
  virtual std::vector<MessageRow> watch_screen() { return {}; }
  // Messages texts of the last days (with full_disk_access).
  virtual std::vector<MessageRow> recent_texts(int /*days*/ = 2) { return {}; }
  // The user's commits and visited pages.
  virtual std::vector<MessageRow> recent_events(int /*days*/ = 2) { return {}; }
  // Notes and documents changed lately.
  virtual std::vector<DocumentRow> recent_documents(int /*days*/ = 2, int /*count*/ = 40) {
    return {};
  }
  // Keyboard or mouse used in the last 2 minutes.
  virtual bool user_active() { return true; }
  // Whole percent, or none without a battery.
  virtual std::optional<int> battery() { return std::nullopt; }
  // The file names that arrived in Downloads since then (epoch seconds).
  virtual Texts downloaded_since(double /*epoch*/) { return {}; }
};

}  // namespace core
