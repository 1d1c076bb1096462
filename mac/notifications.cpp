#include "mac/notifications.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "agent/chat_control.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "core/controller.h"
#include "mac/dispatch.h"
#include "mac/interface.h"
#include "mac/tray.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/application.h"
#include "platform/kit/user_notification.h"

namespace mac {
namespace {

namespace un = platform::user_notifications;

class NoteDelegate : public un::NotificationDelegate {
 public:
  void did_receive_response(const un::NotificationResponse& response,
                            std::function<void()> completion_handler) override {
    std::map<std::string, std::string> click = response.notification.content.user_info;
    const std::string& action = response.action_identifier;
    click["action"] = action == "act" || action == "join" ? action : "open";
    try {
      note_clicked(click);
    } catch (const std::exception& e) {
      base::log::failed("Acting on a notification", e);
    }
    completion_handler();
  }
  void will_present(const un::NotificationRequest&,
                    std::function<void(unsigned)> completion_handler) override {
    completion_handler(NOTE_PRESENTATION);
  }
};

// Module state. The centre answers on threads of its own choosing, so every field is guarded.
struct Notes {
  std::mutex mu;
  std::shared_ptr<un::NotificationCenter> center;  // none without the framework
  std::shared_ptr<un::NotificationCenter> notes;   // the centre once posting is allowed
  std::shared_ptr<NoteDelegate> note_delegate;     // kept for the life of the process
  bool asked_to_post = false;
  std::map<std::string, std::function<void()>> offers;
};

Notes& notes_state() {
  static auto* kept = new Notes;
  return *kept;
}

std::shared_ptr<un::NotificationCenter> poster() {
  std::lock_guard lock(notes_state().mu);
  return notes_state().notes;
}

void allow_posting() {
  Notes& n = notes_state();
  std::lock_guard lock(n.mu);
  n.notes = n.center;
}

// Decimal nanoseconds now, never the same twice in a launch: request identifiers and offer keys.
std::string nanosecond_key() {
  static std::mutex mu;
  static long long last = 0;
  std::lock_guard lock(mu);
  const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                       std::chrono::duration<double>(base::clock().time()))
                       .count();
  last = std::max<long long>(now, last + 1);
  return std::to_string(last);
}

std::string category_of(const NoteExtras& extras) {
  if (!extras.offer.empty()) return extras.meeting_url.empty() ? "offer" : "meeting_offer";
  return extras.meeting_url.empty() ? "" : "meeting";
}

std::vector<un::NotificationCategory> categories_for(const std::string& button) {
  const un::NotificationAction join{"join", tr("Join Meeting")};
  const un::NotificationAction act{"act", button.empty() ? tr("Record") : button};
  return {{"offer", {act}}, {"meeting_offer", {join, act}}, {"meeting", {join}}};
}

un::NotificationRequest request_for(const std::string& title, const std::string& text,
                                    const NoteExtras& extras) {
  un::NotificationContent content;
  content.title = base::text::slice(title, 0, long(NOTE_TITLE_LIMIT));
  content.body = base::text::slice(text, 0, long(NOTE_BODY_LIMIT));
  content.default_sound = true;
  auto keep = [&](const char* key, const std::string& value) {
    if (!value.empty()) content.user_info[key] = value;
  };
  keep("chat", extras.chat);
  keep("offer", extras.offer);
  keep("meeting_url", extras.meeting_url);
  content.category_identifier = category_of(extras);
  return {nanosecond_key(), std::move(content)};
}

bool web_link(const std::string& url) {
  const auto colon = url.find(':');
  if (colon == std::string::npos) return false;
  const std::string scheme = base::text::lower(url.substr(0, colon));
  return scheme == "https" || scheme == "http";
}

}  // namespace

void watch_notes() {
  auto center = un::current_notification_center();
  if (!center) return;
  auto delegate = std::make_shared<NoteDelegate>();
  {
    Notes& n = notes_state();
    std::lock_guard lock(n.mu);
    n.center = center;
    n.note_delegate = delegate;
  }
  center->set_delegate(delegate);
  center->get_notification_settings([](un::NotificationSettings settings) {
    if (settings.authorization_status >= un::AuthorizationStatus::authorized) allow_posting();
  });
}

bool _ask_to_post(std::function<void()> post) {
  std::shared_ptr<un::NotificationCenter> center;
  {
    Notes& n = notes_state();
    std::lock_guard lock(n.mu);
    if (!n.center || n.asked_to_post) return false;
    n.asked_to_post = true;
    center = n.center;
  }
  center->request_authorization(
      un::AuthorizationOptionAlert | un::AuthorizationOptionSound,
      [post = std::move(post)](bool granted, const std::string& error) {
        if (!granted) {
          base::log::line("macOS notifications not allowed (System Settings → Notifications → "
                          "Orvessa): " + error);
          return;
        }
        allow_posting();
        post();
      });
  return true;
}

bool _post(const std::string& title, const std::string& text, const NoteExtras& extras) {
  auto center = poster();
  if (!center) return _ask_to_post([title, text, extras] { _post(title, text, extras); });
  const auto request = request_for(title, text, extras);
  center->set_notification_categories(categories_for(extras.button));
  center->add_request(request, [](const std::string& error) {
    if (!error.empty()) base::log::line("Notification not posted: " + error);
  });
  return true;
}

void notify(const std::string& title, const std::string& text,
            const std::optional<std::string>& chat, const std::string& meeting_url) {
  _post(title, text, {.chat = chat.value_or(""), .meeting_url = meeting_url});
}

void offer(const std::string& title, const std::string& text, const std::string& button,
           std::function<void()> act, const std::string& meeting_url) {
  const std::string key = nanosecond_key();
  {
    Notes& n = notes_state();
    std::lock_guard lock(n.mu);
    n.offers[key] = std::move(act);
  }
  if (_post(title, text, {.offer = key, .button = button, .meeting_url = meeting_url})) return;
  Notes& n = notes_state();
  std::lock_guard lock(n.mu);
  n.offers.erase(key);
}

void note_clicked(const std::map<std::string, std::string>& click) {
  auto field = [&](const char* key) {
    auto found = click.find(key);
    return found == click.end() ? std::string() : found->second;
  };
  const std::string action = field("action"), offer_key = field("offer");
  if (action == "act" && !offer_key.empty()) {
    std::function<void()> act;
    {
      Notes& n = notes_state();
      std::lock_guard lock(n.mu);
      if (auto found = n.offers.find(offer_key); found != n.offers.end()) {
        act = std::move(found->second);
        n.offers.erase(found);
      }
    }
    if (act) {
      // Never on the main thread: an offer's action may take its time.
      std::thread([act = std::move(act)] {
        try {
          act();
        } catch (const std::exception& e) {
          base::log::failed("An offer's action failed", e);
        }
      }).detach();
      return;
    }
  }
  const std::string meeting_url = field("meeting_url");
  if (!meeting_url.empty() && (action == "join" || (action == "open" && !offer_key.empty()))) {
    if (web_link(meeting_url)) _on_main([meeting_url] { platform::workspace::open_url(meeting_url); });
    return;
  }
  if (const std::string chat = field("chat"); !chat.empty()) _open_chat(chat);
}

void _open_chat(const std::string& chat_id) {
  core::TextControl* c = control();
  if (!c) return;
  agent::load_chat(*c, chat_id);
  // With the chat window open, the loaded chat replaces the one it shows, in front.
  if (interface().chat_window_number()) platform::application::activate();
  c->open_chat();
}

namespace detail {

bool _may_post() { return poster() != nullptr; }

std::size_t _offer_count() {
  Notes& n = notes_state();
  std::lock_guard lock(n.mu);
  return n.offers.size();
}

void _forget_notes() {
  Notes& n = notes_state();
  std::lock_guard lock(n.mu);
  n.center.reset();
  n.notes.reset();
  n.note_delegate.reset();
  n.asked_to_post = false;
  n.offers.clear();
}

}  // namespace detail
}  // namespace mac
