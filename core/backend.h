#pragma once
// The one object through which the core and its neighbours reach the platform: the focused
// field, keys, spelling, overlays, windows, notices, speech, gathering for the memory and the
// chat's data and actions.
//
// Every operation is asked of the back end by name at each use (`offers`), never remembered,
// and answered from the table of operations (core/operations.h). The roles held as objects of
// their own (`windows()`) give each optional operation's fall-back as their interface's
// default, and are absent where the back end lacks them. The others still live here: required
// operations are plain virtual functions, and the public function of an optional one gives its
// fall-back when the back end lacks it, overriding the protected `do_<name>` function and
// answering true for it in `offers_itself`.
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/backend_role.h"
#include "core/backend_types.h"
#include "core/operations.h"

namespace core {

class TextControl;
class Application;
class FocusedField;
class Gathering;
class Keys;
class Listeners;
class Notices;
class Overlays;
class Spelling;
class Windows;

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

class Backend {
 public:
  virtual ~Backend() = default;

  // Whether this back end offers the operation; asked at each use. A required operation is
  // always there; another is there when its role is, and the role offers it.
  bool offers(Op op) const;
  bool offers(std::string_view name) const;

  // ---- The roles. Each is the role's own interface; where the back end holds none, its
  // defaults give the core's fall-backs. They are handed over once, before any other thread
  // starts.
  Application& application() const;
  void set_application(std::shared_ptr<Application> application);
  Windows& windows() const;
  void set_windows(std::shared_ptr<Windows> windows);
  Gathering& gathering() const;
  void set_gathering(std::shared_ptr<Gathering> gathering);
  Notices& notices() const;
  void set_notices(std::shared_ptr<Notices> notices);
  Spelling& spelling() const;
  void set_spelling(std::shared_ptr<Spelling> spelling);
  FocusedField& field() const;
  void set_field(std::shared_ptr<FocusedField> field);
  Keys& keys() const;
  void set_keys(std::shared_ptr<Keys> keys);
  Listeners& listeners() const;
  void set_listeners(std::shared_ptr<Listeners> listeners);
  Overlays& overlays() const;
  void set_overlays(std::shared_ptr<Overlays> overlays);

  // ---- The chat's data and actions
  std::string read_screen() { return offers(Op::read_screen) ? do_read_screen() : std::string(); }
  std::optional<std::string> look_at_screen() {  // PNG bytes
    return offers(Op::look_at_screen) ? do_look_at_screen() : std::nullopt;
  }
  bool can_see_screen() { return offers(Op::can_see_screen) ? do_can_see_screen() : true; }
  std::string read_feed(const std::string& site, int count = 20, const std::string& profile = "") {
    return offers(Op::read_feed) ? do_read_feed(site, count, profile) : std::string();
  }
  std::string top_posts(const std::string& site, int days = 7, int count = 10,
                        const std::string& profile = "") {
    return offers(Op::top_posts) ? do_top_posts(site, days, count, profile) : std::string();
  }
  Combos chrome_profiles() {  // (name, menu item)
    return offers(Op::chrome_profiles) ? do_chrome_profiles() : Combos{};
  }
  bool allow_chrome_js() { return offers(Op::allow_chrome_js) && do_allow_chrome_js(); }
  Texts open_tabs() { return offers(Op::open_tabs) ? do_open_tabs() : Texts{}; }
  Texts browser_history(const std::string& search = "", int days = 7, int count = 60,
                        const std::string& kind = "visits") {
    return offers(Op::browser_history) ? do_browser_history(search, days, count, kind) : Texts{};
  }
  std::optional<Texts> recent_calls(int days = 7, int count = 40) {
    return offers(Op::recent_calls) ? do_recent_calls(days, count) : std::nullopt;
  }
  std::vector<MailItem> inbox(int count = 30, bool unread = false) {
    return offers(Op::inbox) ? do_inbox(count, unread) : std::vector<MailItem>{};
  }
  int manage_mail(const std::string& action, const Texts& ids) {
    return offers(Op::manage_mail) ? do_manage_mail(action, ids) : 0;
  }
  // start: epoch seconds.
  void add_event(const std::string& title, double start, int minutes = 60,
                 const std::string& location = "") {
    if (offers(Op::add_event)) do_add_event(title, start, minutes, location);
  }
  std::optional<TabRef> page_open(const std::string& url, bool show = true) {
    return offers(Op::page_open) ? std::optional<TabRef>(do_page_open(url, show)) : std::nullopt;
  }
  std::optional<TabRef> page_tab() { return offers(Op::page_tab) ? do_page_tab() : std::nullopt; }
  base::Json page_read(const TabRef& tab, int offset = 0, const std::string& find = "") {
    return offers(Op::page_read) ? do_page_read(tab, offset, find) : base::Json::object();
  }
  // reference: the numbered control; the result is the action's receipt.
  base::Json page_act(const TabRef& tab, const std::string& action, const base::Json& reference,
                      const std::string& text = "", const base::Json& expect = nullptr) {
    return offers(Op::page_act) ? do_page_act(tab, action, reference, text, expect)
                                : base::Json::object();
  }
  void html_pdf(const std::string& page, const std::string& path) {
    if (offers(Op::html_pdf)) do_html_pdf(page, path);
  }
  // Throws std::runtime_error with NO_PDF_EXPORT when the back end cannot export.
  void export_document_pdf(const std::string& source, const std::string& destination);
  std::shared_ptr<AppControl> app_control(const std::string& task_key) {
    return offers(Op::app_control) ? do_app_control(task_key) : nullptr;
  }
  std::optional<base::Json> automation_state() {
    return offers(Op::automation_state) ? do_automation_state() : std::nullopt;
  }
  std::string see_app(const std::string& name = "") {
    return offers(Op::see_app) ? do_see_app(name) : std::string();
  }
  std::string use_app(const std::string& action, int number = 0, const std::string& text = "",
                      const std::string& app = "") {
    return offers(Op::use_app) ? do_use_app(action, number, text, app) : std::string();
  }
  std::string control_label(int number) {
    return offers(Op::control_label) ? do_control_label(number) : std::string();
  }

 protected:
  // The operations of the roles not yet held as objects of their own.
  virtual bool offers_itself(Op op) const = 0;

  // Each optional operation's implementation; the defaults give the fall-back.
  virtual std::string do_read_screen() { return {}; }
  virtual std::optional<std::string> do_look_at_screen() { return std::nullopt; }
  virtual bool do_can_see_screen() { return true; }
  virtual std::string do_read_feed(const std::string&, int, const std::string&) { return {}; }
  virtual std::string do_top_posts(const std::string&, int, int, const std::string&) {
    return {};
  }
  virtual Combos do_chrome_profiles() { return {}; }
  virtual bool do_allow_chrome_js() { return false; }
  virtual Texts do_open_tabs() { return {}; }
  virtual Texts do_browser_history(const std::string&, int, int, const std::string&) {
    return {};
  }
  virtual std::optional<Texts> do_recent_calls(int, int) { return std::nullopt; }
  virtual std::vector<MailItem> do_inbox(int, bool) { return {}; }
  virtual int do_manage_mail(const std::string&, const Texts&) { return 0; }
  virtual void do_add_event(const std::string&, double, int, const std::string&) {}
  virtual TabRef do_page_open(const std::string&, bool) { return {}; }
  virtual std::optional<TabRef> do_page_tab() { return std::nullopt; }
  virtual base::Json do_page_read(const TabRef&, int, const std::string&) {
    return base::Json::object();
  }
  virtual base::Json do_page_act(const TabRef&, const std::string&, const base::Json&,
                                 const std::string&, const base::Json&) {
    return base::Json::object();
  }
  virtual void do_html_pdf(const std::string&, const std::string&) {}
  virtual void do_export_document_pdf(const std::string&, const std::string&) {
    throw std::runtime_error(std::string(NO_PDF_EXPORT));
  }
  virtual std::shared_ptr<AppControl> do_app_control(const std::string&) { return nullptr; }
  virtual std::optional<base::Json> do_automation_state() { return std::nullopt; }
  virtual std::string do_see_app(const std::string&) { return {}; }
  virtual std::string do_use_app(const std::string&, int, const std::string&,
                                 const std::string&) {
    return {};
  }
  virtual std::string do_control_label(int) { return {}; }

 private:
  // The object of the role that holds an operation (null where the back end holds none), or
  // nothing where the back end still answers the operation itself.
  std::optional<const BackendRole*> role_of(const OpInfo& info) const;

  std::shared_ptr<Application> application_;
  std::shared_ptr<Windows> windows_;
  std::shared_ptr<Gathering> gathering_;
  std::shared_ptr<Notices> notices_;
  std::shared_ptr<Spelling> spelling_;
  std::shared_ptr<FocusedField> field_;
  std::shared_ptr<Keys> keys_;
  std::shared_ptr<Listeners> listeners_;
  std::shared_ptr<Overlays> overlays_;
};

// The process's one back end. Start-up hands it over once, before any other thread starts;
// without one, the first call fails with BackendLoadError.
Backend& backend();
void set_backend(std::shared_ptr<Backend> b);
bool has_backend();

}  // namespace core
