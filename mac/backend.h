#pragma once
// The macOS back end: the one object through which the core reaches the Mac.
// Each group of operations lives in the module of its own service; this class hands the core's
// calls to them.
#include <memory>
#include <set>

#include "core/backend.h"

namespace memory::app_control {
class ControlAdapter;
class Pool;
}

namespace mac {

class Interface;
class Overlays;

class MacBackend : public core::Backend {
 public:
  // The program's interface, which implements the windows role; handed over once at start-up.
  void set_interface(std::shared_ptr<Interface> interface);
  Interface& interface() const;
  // The overlays: the Mac's fixes menus from the start, and the program's overlays, which add
  // the interface's pop-ups to them, once start-up hands those over.
  void set_overlays(std::shared_ptr<Overlays> overlays);
  // The overlays held, for the key filter on the listener's thread.
  std::shared_ptr<Overlays> mac_overlays() const;

 protected:
  bool offers_itself(core::Op op) const override;

  bool do_can_see_screen() override;

  // ---- Screen and page text, chat readers and the system's feeds
  std::string do_read_screen() override;
  std::optional<std::string> do_look_at_screen() override;

  // ---- Notices and speech

  // ---- Local data
  std::optional<core::Texts> do_recent_calls(int days, int count) override;
  core::Texts do_browser_history(const std::string& search, int days, int count,
                                 const std::string& kind) override;
  std::vector<core::MailItem> do_inbox(int count, bool unread) override;
  int do_manage_mail(const std::string& action, const core::Texts& ids) override;

  // ---- The user's browser
  core::TabRef do_page_open(const std::string& url, bool show) override;
  std::optional<core::TabRef> do_page_tab() override;
  base::Json do_page_read(const core::TabRef& tab, int offset, const std::string& find) override;
  base::Json do_page_act(const core::TabRef& tab, const std::string& action,
                         const base::Json& reference, const std::string& text,
                         const base::Json& expect) override;
  core::Texts do_open_tabs() override;
  bool do_allow_chrome_js() override;
  core::Combos do_chrome_profiles() override;
  std::string do_read_feed(const std::string& site, int count, const std::string& profile) override;
  std::string do_top_posts(const std::string& site, int days, int count,
                           const std::string& profile) override;

  // ---- Documents, events and the device's state
  void do_html_pdf(const std::string& page, const std::string& path) override;
  void do_export_document_pdf(const std::string& source, const std::string& destination) override;
  void do_add_event(const std::string& title, double start, int minutes,
                    const std::string& place) override;

  // ---- App control
  std::shared_ptr<core::AppControl> do_app_control(const std::string& task_key) override;
  std::optional<base::Json> do_automation_state() override;
  std::string do_see_app(const std::string& name) override;
  std::string do_use_app(const std::string& action, int number, const std::string& text,
                         const std::string& app) override;
  std::string do_control_label(int number) override;

 private:
  friend std::shared_ptr<MacBackend> load_backend();
  MacBackend();

  // The one accessibility adapter and the one pool of app-control controllers, made at load.
  std::shared_ptr<memory::app_control::ControlAdapter> app_adapter_;
  std::shared_ptr<memory::app_control::Pool> app_controls_;
  std::shared_ptr<Interface> interface_;
  std::shared_ptr<Overlays> overlays_;
};

// Loading the module: the process's one back end, made at the first call (no thread, timer or
// window starts, nothing is shown or written) and the same object after. Start-up hands it to
// the core, whose backend() then gives it.
std::shared_ptr<MacBackend> load_backend();

// The error of a required operation whose service this back end does not carry yet; start-up
// stops at it with the error in the log, as at any other failure to load the back end.
struct NotAvailable : core::BackendLoadError {
  explicit NotAvailable(std::string_view operation);
};

}  // namespace mac
