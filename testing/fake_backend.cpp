#include "testing/fake_backend.h"

#include <algorithm>
#include <chrono>

#include "base/text.h"

namespace testing {

using base::Json;
using core::Op;
using fake_call::FUNCTION;
using fake_call::opt;

namespace {

Json texts(const core::Texts& t) { return Json(t); }

Json tab_json(const core::TabRef& t) { return Json::array({t.browser, t.window, t.tab}); }

}  // namespace

FakeBackend::FakeBackend()
    : windows_fake_(std::make_shared<FakeWindows>(recorder_)),
      field_fake_(std::make_shared<FakeFocusedField>(recorder_)),
      keys_fake_(std::make_shared<FakeKeys>(recorder_, edit_focused())),
      listeners_fake_(std::make_shared<FakeListeners>(recorder_, keys_fake_)) {
  set_application(std::make_shared<FakeApplication>(recorder_));
  set_windows(windows_fake_);
  set_field(field_fake_);
  set_gathering(std::make_shared<FakeGathering>(recorder_));
  set_notices(std::make_shared<FakeNotices>(
      recorder_, [windows = windows_fake_](const std::string& code) { windows->set_clipboard(code); }));
  set_spelling(std::make_shared<FakeSpelling>(recorder_));
  set_keys(keys_fake_);
  set_listeners(listeners_fake_);
  set_overlays(std::make_shared<FakeOverlays>(recorder_));
}

FakeBackend::~FakeBackend() { recorder_->wait_for_calls(); }

// ---- The simulated desktop

FakeKeys::EditFocused FakeBackend::edit_focused() {
  return [field = field_fake_](const std::function<void(FakeField&)>& edit) {
    field->edit_focused(edit);
  };
}

void FakeBackend::set_clipboard(std::string text) { windows_fake_->set_clipboard(std::move(text)); }

// ---- The chat's data and actions

std::string FakeBackend::do_read_screen() {
  return reply<std::string>(Op::read_screen, Json::array(), [] { return std::string(); });
}

std::optional<std::string> FakeBackend::do_look_at_screen() {
  return reply<std::optional<std::string>>(Op::look_at_screen, Json::array(),
                                           [] { return std::optional<std::string>(); });
}

bool FakeBackend::do_can_see_screen() {
  return reply<bool>(Op::can_see_screen, Json::array(), [] { return true; });
}

std::string FakeBackend::do_read_feed(const std::string& site, int count,
                                      const std::string& profile) {
  return reply<std::string>(Op::read_feed, Json::array({site, count, profile}),
                            [] { return std::string(); }, site, count, profile);
}

std::string FakeBackend::do_top_posts(const std::string& site, int days, int count,
                                      const std::string& profile) {
  return reply<std::string>(Op::top_posts, Json::array({site, days, count, profile}),
                            [] { return std::string(); }, site, days, count, profile);
}

core::Combos FakeBackend::do_chrome_profiles() {
  return reply<core::Combos>(Op::chrome_profiles, Json::array(), [] { return core::Combos{}; });
}

bool FakeBackend::do_allow_chrome_js() {
  return reply<bool>(Op::allow_chrome_js, Json::array(), [] { return false; });
}

core::Texts FakeBackend::do_open_tabs() {
  return reply<core::Texts>(Op::open_tabs, Json::array(), [] { return core::Texts{}; });
}

core::Texts FakeBackend::do_browser_history(const std::string& search, int days, int count,
                                            const std::string& kind) {
  return reply<core::Texts>(Op::browser_history, Json::array({search, days, count, kind}),
                            [] { return core::Texts{}; }, search, days, count, kind);
}

std::optional<core::Texts> FakeBackend::do_recent_calls(int days, int count) {
  return reply<std::optional<core::Texts>>(Op::recent_calls, Json::array({days, count}),
                                           [] { return std::optional<core::Texts>(); }, days,
                                           count);
}

std::vector<core::MailItem> FakeBackend::do_inbox(int count, bool unread) {
  return reply<std::vector<core::MailItem>>(Op::inbox, Json::array({count, unread}),
                                            [] { return std::vector<core::MailItem>{}; }, count,
                                            unread);
}

int FakeBackend::do_manage_mail(const std::string& action, const core::Texts& ids) {
  return reply<int>(Op::manage_mail, Json::array({action, texts(ids)}),
                    [&] { return static_cast<int>(ids.size()); }, action, ids);
}

void FakeBackend::do_add_event(const std::string& title, double start, int minutes,
                               const std::string& location) {
  reply<void>(Op::add_event, Json::array({title, start, minutes, location}), [] {}, title, start,
              minutes, location);
}

core::TabRef FakeBackend::do_page_open(const std::string& url, bool show) {
  return reply<core::TabRef>(Op::page_open, Json::array({url, show}),
                             [] { return core::TabRef{"Google Chrome", 1, 1}; }, url, show);
}

std::optional<core::TabRef> FakeBackend::do_page_tab() {
  return reply<std::optional<core::TabRef>>(Op::page_tab, Json::array(),
                                            [] { return std::optional<core::TabRef>(); });
}

base::Json FakeBackend::do_page_read(const core::TabRef& tab, int offset, const std::string& find) {
  return reply<Json>(Op::page_read, Json::array({tab_json(tab), offset, find}),
                     [] { return Json::object(); }, tab, offset, find);
}

base::Json FakeBackend::do_page_act(const core::TabRef& tab, const std::string& action,
                                    const base::Json& reference, const std::string& text,
                                    const base::Json& expect) {
  return reply<Json>(Op::page_act, Json::array({tab_json(tab), action, reference, text, expect}),
                     [] { return Json::object(); }, tab, action, reference, text, expect);
}

void FakeBackend::do_html_pdf(const std::string& page, const std::string& path) {
  reply<void>(Op::html_pdf, Json::array({page, path}), [] {}, page, path);
}

void FakeBackend::do_export_document_pdf(const std::string& source,
                                         const std::string& destination) {
  reply<void>(Op::export_document_pdf, Json::array({source, destination}), [] {}, source,
              destination);
}

std::shared_ptr<core::AppControl> FakeBackend::do_app_control(const std::string& task_key) {
  return reply<std::shared_ptr<core::AppControl>>(
      Op::app_control, Json::array({task_key}),
      [] { return std::shared_ptr<core::AppControl>(); }, task_key);
}

std::optional<base::Json> FakeBackend::do_automation_state() {
  return reply<std::optional<Json>>(Op::automation_state, Json::array(),
                                    [] { return std::optional<Json>(Json::object()); });
}

std::string FakeBackend::do_see_app(const std::string& name) {
  return reply<std::string>(Op::see_app, Json::array({name}), [] { return std::string("[]"); },
                            name);
}

std::string FakeBackend::do_use_app(const std::string& action, int number, const std::string& text,
                                    const std::string& app) {
  return reply<std::string>(Op::use_app, Json::array({action, number, text, app}),
                            [] { return std::string("{}"); }, action, number, text, app);
}

std::string FakeBackend::do_control_label(int number) {
  return reply<std::string>(Op::control_label, Json::array({number}),
                            [] { return std::string(); }, number);
}

}  // namespace testing
