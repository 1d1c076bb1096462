#pragma once
// A role of the chat's data and actions for tests: it offers every operation (a test can take
// any optional one away), records every call and answers from its script, or as a Mac with
// nothing on screen, no mail and an empty page. The whole fake back end holds one; a test of
// the chat's tools can hold its own.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "core/chat_data.h"
#include "testing/fake_recorder.h"

namespace testing {

class FakeChatData : public core::ChatData {
 public:
  explicit FakeChatData(std::shared_ptr<FakeRecorder> recorder = std::make_shared<FakeRecorder>())
      : recorder_(std::move(recorder)) {}
  ~FakeChatData() override { recorder_->wait_for_calls(); }

  bool offers(core::Op op) const override { return !recorder_->lacks(op); }
  FakeRecorder& recorder() const { return *recorder_; }

  std::string read_screen() override {
    return recorder_->call<std::string>(core::Op::read_screen, base::Json::array(),
                                        [&] { return ChatData::read_screen(); });
  }
  std::optional<std::string> look_at_screen() override {
    return recorder_->call<std::optional<std::string>>(core::Op::look_at_screen, base::Json::array(),
                                                       [&] { return ChatData::look_at_screen(); });
  }
  bool can_see_screen() override {
    return recorder_->call<bool>(core::Op::can_see_screen, base::Json::array(),
                                 [&] { return ChatData::can_see_screen(); });
  }
  std::string read_feed(const std::string& site, int count, const std::string& profile) override {
    return recorder_->call<std::string>(
        core::Op::read_feed, base::Json::array({site, count, profile}),
        [&] { return ChatData::read_feed(site, count, profile); }, site, count, profile);
  }
  std::string top_posts(const std::string& site, int days, int count,
                        const std::string& profile) override {
    return recorder_->call<std::string>(
        core::Op::top_posts, base::Json::array({site, days, count, profile}),
        [&] { return ChatData::top_posts(site, days, count, profile); }, site, days, count, profile);
  }
  core::Combos chrome_profiles() override {
    return recorder_->call<core::Combos>(core::Op::chrome_profiles, base::Json::array(),
                                         [&] { return ChatData::chrome_profiles(); });
  }
  bool allow_chrome_js() override {
    return recorder_->call<bool>(core::Op::allow_chrome_js, base::Json::array(),
                                 [&] { return ChatData::allow_chrome_js(); });
  }
  core::Texts open_tabs() override {
    return recorder_->call<core::Texts>(core::Op::open_tabs, base::Json::array(),
                                        [&] { return ChatData::open_tabs(); });
  }
  core::Texts browser_history(const std::string& search, int days, int count,
                              const std::string& kind) override {
    return recorder_->call<core::Texts>(
        core::Op::browser_history, base::Json::array({search, days, count, kind}),
        [&] { return ChatData::browser_history(search, days, count, kind); }, search, days, count,
        kind);
  }
  std::optional<core::Texts> recent_calls(int days, int count) override {
    return recorder_->call<std::optional<core::Texts>>(
        core::Op::recent_calls, base::Json::array({days, count}),
        [&] { return ChatData::recent_calls(days, count); }, days, count);
  }
  std::vector<core::MailItem> inbox(int count, bool unread) override {
    return recorder_->call<std::vector<core::MailItem>>(
        core::Op::inbox, base::Json::array({count, unread}),
        [&] { return ChatData::inbox(count, unread); }, count, unread);
  }
  // Every message asked for is done.
  int manage_mail(const std::string& action, const core::Texts& ids) override {
    if (recorder_->lacks(core::Op::manage_mail)) return ChatData::manage_mail(action, ids);
    return recorder_->reply<int>(
        core::Op::manage_mail, base::Json::array({action, base::Json(ids)}),
        [&] { return static_cast<int>(ids.size()); }, action, ids);
  }
  void add_event(const std::string& title, double start, int minutes,
                 const std::string& location) override {
    recorder_->call<void>(
        core::Op::add_event, base::Json::array({title, start, minutes, location}), [] {}, title,
        start, minutes, location);
  }
  // The first tab of Chrome's first window; a script answers with a core::TabRef.
  std::optional<core::TabRef> page_open(const std::string& url, bool show) override {
    if (recorder_->lacks(core::Op::page_open)) return ChatData::page_open(url, show);
    return recorder_->reply<core::TabRef>(
        core::Op::page_open, base::Json::array({url, show}),
        [] { return core::TabRef{"Google Chrome", 1, 1}; }, url, show);
  }
  std::optional<core::TabRef> page_tab() override {
    return recorder_->call<std::optional<core::TabRef>>(core::Op::page_tab, base::Json::array(),
                                                        [&] { return ChatData::page_tab(); });
  }
  base::Json page_read(const core::TabRef& tab, int offset, const std::string& find) override {
    return recorder_->call<base::Json>(
        core::Op::page_read, base::Json::array({tab_json(tab), offset, find}),
        [&] { return ChatData::page_read(tab, offset, find); }, tab, offset, find);
  }
  base::Json page_act(const core::TabRef& tab, const std::string& action,
                      const base::Json& reference, const std::string& text,
                      const base::Json& expect) override {
    return recorder_->call<base::Json>(
        core::Op::page_act, base::Json::array({tab_json(tab), action, reference, text, expect}),
        [&] { return ChatData::page_act(tab, action, reference, text, expect); }, tab, action,
        reference, text, expect);
  }
  void html_pdf(const std::string& page, const std::string& path) override {
    recorder_->call<void>(core::Op::html_pdf, base::Json::array({page, path}), [] {}, page, path);
  }
  // Exports nothing, and succeeds.
  void export_document_pdf(const std::string& source, const std::string& destination) override {
    if (recorder_->lacks(core::Op::export_document_pdf))
      return ChatData::export_document_pdf(source, destination);
    recorder_->reply<void>(core::Op::export_document_pdf, base::Json::array({source, destination}),
                           [] {}, source, destination);
  }
  std::shared_ptr<core::AppControl> app_control(const std::string& task_key) override {
    return recorder_->call<std::shared_ptr<core::AppControl>>(
        core::Op::app_control, base::Json::array({task_key}),
        [&] { return ChatData::app_control(task_key); }, task_key);
  }
  // An empty snapshot.
  std::optional<base::Json> automation_state() override {
    if (recorder_->lacks(core::Op::automation_state)) return ChatData::automation_state();
    return recorder_->reply<std::optional<base::Json>>(
        core::Op::automation_state, base::Json::array(),
        [] { return std::optional<base::Json>(base::Json::object()); });
  }
  // No controls, and an empty receipt.
  std::string see_app(const std::string& name) override {
    if (recorder_->lacks(core::Op::see_app)) return ChatData::see_app(name);
    return recorder_->reply<std::string>(core::Op::see_app, base::Json::array({name}),
                                         [] { return std::string("[]"); }, name);
  }
  std::string use_app(const std::string& action, int number, const std::string& text,
                      const std::string& app) override {
    if (recorder_->lacks(core::Op::use_app)) return ChatData::use_app(action, number, text, app);
    return recorder_->reply<std::string>(
        core::Op::use_app, base::Json::array({action, number, text, app}),
        [] { return std::string("{}"); }, action, number, text, app);
  }
  std::string control_label(int number) override {
    return recorder_->call<std::string>(core::Op::control_label, base::Json::array({number}),
                                        [&] { return ChatData::control_label(number); }, number);
  }

 private:
  static base::Json tab_json(const core::TabRef& t) {
    return base::Json::array({t.browser, t.window, t.tab});
  }

  std::shared_ptr<FakeRecorder> recorder_;
};

}  // namespace testing
