#pragma once
// The chat's data and actions: what the chat's tools read from the Mac (the screen, the feeds,
// the browser's tabs, history, calls and mail) and what they do on it (pages, events, PDF
// documents and other applications' controls). Each default is what the core does without the
// operation.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

// Texts the chat's browser tools give when a browser refuses scripts from Apple Events.
inline constexpr std::string_view CHROME_JS_OFF =
    "Chrome does not let Orvessa read pages: the user must turn on Allow JavaScript from Apple "
    "Events, in Chrome's View menu > Developer, once. Chrome is in front now.";
inline constexpr std::string_view SAFARI_JS_OFF =
    "Safari does not let Orvessa read pages: the user must turn on Allow JavaScript from Apple "
    "Events in Safari Settings > Developer, once (Settings > Advanced > Show features for web "
    "developers first).";

inline constexpr std::string_view NO_PDF_EXPORT =
    "Native document export is unavailable on this platform.";

class ChatData : public BackendRole {
 public:
  // ---- The screen
  // The text of every window on screen.
  virtual std::string read_screen() { return {}; }
  // PNG bytes of a screenshot under the chat window, or none.
  virtual std::optional<std::string> look_at_screen() { return std::nullopt; }
  // Screen Recording granted, asked without a prompt.
  virtual bool can_see_screen() { return true; }

  // ---- Feeds and the user's browsers
  // New posts of the user's feed on the site, read in the named Chrome profile.
  virtual std::string read_feed(const std::string& /*site*/, int /*count*/ = 20,
                                const std::string& /*profile*/ = "") {
    return {};
  }
  // The most-liked kept posts of the last days.
  virtual std::string top_posts(const std::string& /*site*/, int /*days*/ = 7,
                                int /*count*/ = 10, const std::string& /*profile*/ = "") {
    return {};
  }
  // Chrome's profiles, as (name, menu item).
  virtual Combos chrome_profiles() { return {}; }
  // Turns on Chrome's Allow JavaScript from Apple Events; whether it is on.
  virtual bool allow_chrome_js() { return false; }
  // Every open Chrome and Safari tab.
  virtual Texts open_tabs() { return {}; }
  // Visits, bookmarks or downloads (kind) of the Chromium browsers.
  virtual Texts browser_history(const std::string& /*search*/ = "", int /*days*/ = 7,
                                int /*count*/ = 60, const std::string& /*kind*/ = "visits") {
    return {};
  }

  // ---- Calls, mail and the calendar
  // None where the call history cannot be read.
  virtual std::optional<Texts> recent_calls(int /*days*/ = 7, int /*count*/ = 40) {
    return std::nullopt;
  }
  // The newest Mail messages.
  virtual std::vector<MailItem> inbox(int /*count*/ = 30, bool /*unread*/ = false) {
    return {};
  }
  // Archives, marks, flags or moves the messages to the Trash; how many were done.
  virtual int manage_mail(const std::string& /*action*/, const Texts& /*ids*/) { return 0; }
  // start: epoch seconds.
  virtual void add_event(const std::string& /*title*/, double /*start*/, int /*minutes*/ = 60,
                         const std::string& /*location*/ = "") {}

  // ---- Pages in the user's browser
  // Opens the page in a new tab of the default browser; none without the operation.
  virtual std::optional<TabRef> page_open(const std::string& /*url*/, bool /*show*/ = true) {
    return std::nullopt;
  }
  // The user's front tab.
  virtual std::optional<TabRef> page_tab() { return std::nullopt; }
  // A tab's title, address, text and numbered controls.
  virtual base::Json page_read(const TabRef& /*tab*/, int /*offset*/ = 0,
                               const std::string& /*find*/ = "") {
    return base::Json::object();
  }
  // reference: the numbered control; the result is the action's receipt.
  virtual base::Json page_act(const TabRef& /*tab*/, const std::string& /*action*/,
                              const base::Json& /*reference*/, const std::string& /*text*/ = "",
                              const base::Json& /*expect*/ = nullptr) {
    return base::Json::object();
  }

  // ---- Documents
  // Renders an HTML page into a PDF file.
  virtual void html_pdf(const std::string& /*page*/, const std::string& /*path*/) {}
  // Renders a local document into a PDF file at the destination; throws std::runtime_error
  // with NO_PDF_EXPORT when the back end cannot export.
  virtual void export_document_pdf(const std::string& /*source*/,
                                   const std::string& /*destination*/) {
    throw std::runtime_error(std::string(NO_PDF_EXPORT));
  }

  // ---- Other applications
  // The accessibility controller bound to one task.
  virtual std::shared_ptr<AppControl> app_control(const std::string& /*task_key*/) {
    return nullptr;
  }
  // A snapshot of the desktop's state, taken before and after browser actions to see what else
  // they disturbed.
  virtual std::optional<base::Json> automation_state() { return std::nullopt; }
  // JSON text: an application's numbered controls.
  virtual std::string see_app(const std::string& /*name*/ = "") { return {}; }
  // JSON text: the receipt of an action on a numbered control.
  virtual std::string use_app(const std::string& /*action*/, int /*number*/ = 0,
                              const std::string& /*text*/ = "", const std::string& /*app*/ = "") {
    return {};
  }
  // The label of a numbered control.
  virtual std::string control_label(int /*number*/) { return {}; }
};

}  // namespace core
