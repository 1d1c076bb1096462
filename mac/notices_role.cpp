#include "mac/backend_roles.h"

#include "base/json.h"
#include "core/notices.h"
#include "mac/dictation_feedback.h"
#include "mac/notifications.h"
#include "mac/speech.h"
#include "mac/system_feeds.h"

namespace mac {
namespace {

class MacNotices : public core::Notices {
 public:
  void notify(const std::string& title, const std::string& text, const base::Json& chat,
              const std::string& meeting_url) override {
    std::optional<std::string> chat_id;
    if (chat.is_string() && !chat.get<std::string>().empty()) chat_id = chat.get<std::string>();
    if (chat.is_number()) chat_id = base::dump(chat);
    mac::notify(title, text, chat_id, meeting_url);
  }
  void offer(const std::string& title, const std::string& text, const std::string& button,
             std::function<void()> act, const std::string& meeting_url) override {
    mac::offer(title, text, button, std::move(act), meeting_url);
  }
  std::vector<core::MessageRow> notifications() override { return mac::notifications(); }
  void copy_code(const std::string& code) override { mac::copy_code(code); }
  core::Texts live_activities() override { return mac::live_activities(); }
  void dictation_failed(std::optional<int> status) override { mac::dictation_failed(status); }
  core::ReadingHandle speak(const core::Combos& runs, const core::ReadingHandle& after) override {
    return core::ReadingHandle::of(mac::speak(runs, after.as<Reading>()));
  }
  bool speaking() override { return mac::speaking(); }
  void stop_speaking() override { mac::stop_speaking(); }
  void chime(bool start) override { mac::chime(start); }
};

}  // namespace

std::shared_ptr<core::Notices> notices_role() { return std::make_shared<MacNotices>(); }

}  // namespace mac
