#include "mac/backend.h"

#include <fmt/format.h>

#include <stdexcept>

#include "mac/ax_control_adapter.h"
#include "mac/backend_roles.h"
#include "mac/browser_control.h"
#include "mac/browser_history.h"
#include "mac/chrome_menus.h"
#include "mac/chat_readers.h"
#include "mac/device_state.h"
#include "mac/dictation_feedback.h"
#include "mac/event_file.h"
#include "mac/feed_reader.h"
#include "mac/focused_field.h"
#include "mac/front_chat.h"
#include "mac/input_sources.h"
#include "mac/interface.h"
#include "mac/key_filter.h"
#include "mac/key_listener.h"
#include "mac/local_data.h"
#include "mac/mail_inbox.h"
#include "mac/notifications.h"
#include "mac/page_text.h"
#include "mac/pdf_export.h"
#include "mac/permissions.h"
#include "mac/recent_documents.h"
#include "mac/recent_events.h"
#include "mac/screen_text.h"
#include "mac/screenshot.h"
#include "mac/shortcuts.h"
#include "mac/speech.h"
#include "mac/spelling.h"
#include "mac/system_feeds.h"
#include "platform/desktop/accessibility.h"

namespace mac {

using core::Op;

NotAvailable::NotAvailable(std::string_view operation)
    : core::BackendLoadError(
          fmt::format("The macOS back end has no {} on this Mac yet", operation)) {}

std::shared_ptr<MacBackend> load_backend() {
  // Kept for the life of the process: threads the back end starts may still use it at exit.
  static auto* kept = new std::shared_ptr<MacBackend>(new MacBackend);
  return *kept;
}

MacBackend::MacBackend()
    : app_adapter_(std::make_shared<AXControlAdapter>()),
      app_controls_(std::make_shared<memory::app_control::Pool>(app_adapter_)) {
  set_application(application_role());
  set_field(field_role());
  set_gathering(gathering_role());
  set_notices(notices_role());
  set_spelling(spelling_role());
  set_keys(keys_role());
  set_listeners(listeners_role());
  set_overlays(overlays_role());
}

bool MacBackend::offers_itself(Op op) const {
  static const std::set<Op> optional_offered{
      Op::can_see_screen,
      
      
      Op::read_screen, Op::look_at_screen,
      
      Op::recent_calls, Op::browser_history,
      Op::inbox, Op::manage_mail,
      Op::html_pdf, Op::export_document_pdf, Op::add_event,
      
      Op::app_control, Op::automation_state, Op::see_app, Op::use_app, Op::control_label,
      Op::page_open, Op::page_tab, Op::page_read, Op::page_act, Op::open_tabs,
      Op::allow_chrome_js, Op::chrome_profiles, Op::read_feed, Op::top_posts,
  };
  return core::op_info(op).kind == core::OpKind::required || optional_offered.count(op) > 0;
}

void MacBackend::set_interface(std::shared_ptr<Interface> interface) {
  interface_ = interface;
  set_windows(std::move(interface));
}

Interface& MacBackend::interface() const {
  static Interface none;
  return interface_ ? *interface_ : none;
}

void MacBackend::set_overlays(std::shared_ptr<Overlays> overlays) {
  overlays_ = overlays;
  core::Backend::set_overlays(std::move(overlays));
}

std::shared_ptr<Overlays> MacBackend::mac_overlays() const { return overlays_; }

// ---- Screen and page text, chat readers and the system's feeds

std::string MacBackend::do_read_screen() { return mac::read_screen(); }
std::optional<std::string> MacBackend::do_look_at_screen() { return mac::look_at_screen(); }
bool MacBackend::do_can_see_screen() { return mac::can_see_screen(); }

// ---- Local data

std::optional<core::Texts> MacBackend::do_recent_calls(int days, int count) {
  return mac::recent_calls(days, count);
}

core::Texts MacBackend::do_browser_history(const std::string& search, int days, int count,
                                           const std::string& kind) {
  return mac::browser_history(search, days, count, kind);
}

std::vector<core::MailItem> MacBackend::do_inbox(int count, bool unread) { return mac::inbox(count, unread); }
int MacBackend::do_manage_mail(const std::string& action, const core::Texts& ids) {
  return mac::manage_mail(action, ids);
}

// ---- Documents, events and the device's state

void MacBackend::do_html_pdf(const std::string& page, const std::string& path) { mac::html_pdf(page, path); }
void MacBackend::do_export_document_pdf(const std::string& source, const std::string& destination) {
  mac::export_document_pdf(source, destination);
}
// ---- The user's browser

namespace {
BrowserTab browser_tab(const core::TabRef& tab) { return {tab.browser, tab.window, tab.tab}; }
core::TabRef tab_ref(const BrowserTab& tab) { return {tab.browser, tab.window, tab.tab}; }
}  // namespace

core::TabRef MacBackend::do_page_open(const std::string& url, bool show) {
  return tab_ref(mac::page_open(url, show));
}
std::optional<core::TabRef> MacBackend::do_page_tab() {
  auto tab = mac::page_tab();
  return tab ? std::optional<core::TabRef>(tab_ref(*tab)) : std::nullopt;
}
base::Json MacBackend::do_page_read(const core::TabRef& tab, int offset, const std::string& find) {
  return mac::page_read(browser_tab(tab), offset, find);
}
base::Json MacBackend::do_page_act(const core::TabRef& tab, const std::string& action,
                                   const base::Json& reference, const std::string& text,
                                   const base::Json& expect) {
  // The model gives a control's number as a number or as its text.
  const std::string ref = reference.is_string() ? reference.get<std::string>() : reference.dump();
  return mac::page_act(browser_tab(tab), action, ref, text, expect);
}
core::Texts MacBackend::do_open_tabs() { return mac::open_tabs(); }
bool MacBackend::do_allow_chrome_js() { return mac::allow_chrome_js(); }
// The core knows a profile by its name alone, and hands the name back to the feed tools, which
// find its menu item again: an element never crosses into the core.
core::Combos MacBackend::do_chrome_profiles() {
  core::Combos profiles;
  for (const ChromeProfile& profile : mac::chrome_profiles()) profiles.emplace_back(profile.name, profile.name);
  return profiles;
}
std::string MacBackend::do_read_feed(const std::string& site, int count, const std::string& profile) {
  return mac::read_feed(site, count, profile);
}
std::string MacBackend::do_top_posts(const std::string& site, int days, int count,
                                     const std::string& profile) {
  return mac::top_posts(site, days, count, profile);
}

void MacBackend::do_add_event(const std::string& title, double start, int minutes, const std::string& place) {
  mac::add_event(title, start, minutes, place);
}

// ---- App control

namespace {

// The older tools share one controller, for a core that keeps none per chat.
constexpr const char* LEGACY_CONTROLLER = "legacy";

std::string json_text(const base::Json& value) { return base::dump(value, {.ensure_ascii = false}); }

}  // namespace

std::shared_ptr<core::AppControl> MacBackend::do_app_control(const std::string& task_key) {
  return app_controls_->session(task_key);
}

std::optional<base::Json> MacBackend::do_automation_state() {
  return app_adapter_->disturbance().to_json();
}

std::string MacBackend::do_see_app(const std::string& name) {
  try {
    return json_text(app_controls_->session(LEGACY_CONTROLLER)->snapshot(name));
  } catch (const memory::app_control::ControlError& e) {
    return json_text({{"status", memory::receipt_status::BLOCKED}, {"reason", e.what()}});
  }
}

std::string MacBackend::do_use_app(const std::string& action, int number, const std::string& text,
                                   const std::string& app) {
  return json_text(app_controls_->session(LEGACY_CONTROLLER)->act(action, number, text, app));
}

std::string MacBackend::do_control_label(int number) {
  try {
    return app_controls_->session(LEGACY_CONTROLLER)->label(number);
  } catch (const memory::app_control::ControlError&) {
    return {};
  }
}

}  // namespace mac
