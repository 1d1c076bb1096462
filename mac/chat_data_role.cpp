#include "mac/backend_roles.h"

#include "base/json.h"
#include "core/chat_data.h"
#include "mac/ax_control_adapter.h"
#include "mac/browser_control.h"
#include "mac/browser_history.h"
#include "mac/chrome_menus.h"
#include "mac/event_file.h"
#include "mac/feed_reader.h"
#include "mac/local_data.h"
#include "mac/mail_inbox.h"
#include "mac/pdf_export.h"
#include "mac/permissions.h"
#include "mac/screen_text.h"
#include "mac/screenshot.h"
#include "memory/app_control.h"

namespace mac {
namespace {

// The older tools share one controller, for a core that keeps none per chat.
constexpr const char* LEGACY_CONTROLLER = "legacy";

std::string json_text(const base::Json& value) { return base::dump(value, {.ensure_ascii = false}); }

BrowserTab browser_tab(const core::TabRef& tab) { return {tab.browser, tab.window, tab.tab}; }
core::TabRef tab_ref(const BrowserTab& tab) { return {tab.browser, tab.window, tab.tab}; }

class MacChatData : public core::ChatData {
 public:
  // The one accessibility adapter and the one pool of app-control controllers, made at load.
  MacChatData()
      : app_adapter_(std::make_shared<AXControlAdapter>()),
        app_controls_(std::make_shared<memory::app_control::Pool>(app_adapter_)) {}

  // ---- The screen
  std::string read_screen() override { return mac::read_screen(); }
  std::optional<std::string> look_at_screen() override { return mac::look_at_screen(); }
  bool can_see_screen() override { return mac::can_see_screen(); }

  // ---- Feeds and the user's browsers
  std::string read_feed(const std::string& site, int count, const std::string& profile) override {
    return mac::read_feed(site, count, profile);
  }
  std::string top_posts(const std::string& site, int days, int count,
                        const std::string& profile) override {
    return mac::top_posts(site, days, count, profile);
  }
  // The core knows a profile by its name alone, and hands the name back to the feed tools,
  // which find its menu item again: an element never crosses into the core.
  core::Combos chrome_profiles() override {
    core::Combos profiles;
    for (const ChromeProfile& profile : mac::chrome_profiles())
      profiles.emplace_back(profile.name, profile.name);
    return profiles;
  }
  bool allow_chrome_js() override { return mac::allow_chrome_js(); }
  core::Texts open_tabs() override { return mac::open_tabs(); }
  core::Texts browser_history(const std::string& search, int days, int count,
                              const std::string& kind) override {
    return mac::browser_history(search, days, count, kind);
  }

  // ---- Calls, mail and the calendar
  std::optional<core::Texts> recent_calls(int days, int count) override {
    return mac::recent_calls(days, count);
  }
  std::vector<core::MailItem> inbox(int count, bool unread) override {
    return mac::inbox(count, unread);
  }
  int manage_mail(const std::string& action, const core::Texts& ids) override {
    return mac::manage_mail(action, ids);
  }
  void add_event(const std::string& title, double start, int minutes,
                 const std::string& place) override {
    mac::add_event(title, start, minutes, place);
  }

  // ---- Pages in the user's browser
  std::optional<core::TabRef> page_open(const std::string& url, bool show) override {
    return tab_ref(mac::page_open(url, show));
  }
  std::optional<core::TabRef> page_tab() override {
    auto tab = mac::page_tab();
    return tab ? std::optional<core::TabRef>(tab_ref(*tab)) : std::nullopt;
  }
  base::Json page_read(const core::TabRef& tab, int offset, const std::string& find) override {
    return mac::page_read(browser_tab(tab), offset, find);
  }
  base::Json page_act(const core::TabRef& tab, const std::string& action,
                      const base::Json& reference, const std::string& text,
                      const base::Json& expect) override {
    // The model gives a control's number as a number or as its text.
    const std::string ref = reference.is_string() ? reference.get<std::string>() : reference.dump();
    return mac::page_act(browser_tab(tab), action, ref, text, expect);
  }

  // ---- Documents
  void html_pdf(const std::string& page, const std::string& path) override {
    mac::html_pdf(page, path);
  }
  void export_document_pdf(const std::string& source, const std::string& destination) override {
    mac::export_document_pdf(source, destination);
  }

  // ---- Other applications
  std::shared_ptr<core::AppControl> app_control(const std::string& task_key) override {
    return app_controls_->session(task_key);
  }
  std::optional<base::Json> automation_state() override {
    return app_adapter_->disturbance().to_json();
  }
  std::string see_app(const std::string& name) override {
    try {
      return json_text(app_controls_->session(LEGACY_CONTROLLER)->snapshot(name));
    } catch (const memory::app_control::ControlError& e) {
      return json_text({{"status", memory::receipt_status::BLOCKED}, {"reason", e.what()}});
    }
  }
  std::string use_app(const std::string& action, int number, const std::string& text,
                      const std::string& app) override {
    return json_text(app_controls_->session(LEGACY_CONTROLLER)->act(action, number, text, app));
  }
  std::string control_label(int number) override {
    try {
      return app_controls_->session(LEGACY_CONTROLLER)->label(number);
    } catch (const memory::app_control::ControlError&) {
      return {};
    }
  }

 private:
  std::shared_ptr<memory::app_control::ControlAdapter> app_adapter_;
  std::shared_ptr<memory::app_control::Pool> app_controls_;
};

}  // namespace

std::shared_ptr<core::ChatData> chat_data_role() { return std::make_shared<MacChatData>(); }

}  // namespace mac
