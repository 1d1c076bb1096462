#include "testing/fake_windows.h"

#include "testing/fake_field.h"

namespace testing {

using base::Json;
using core::Op;
using fake_call::FUNCTION;
using fake_call::opt;

FakeWindows::FakeWindows(std::shared_ptr<FakeRecorder> recorder)
    : recorder_(std::move(recorder)) {}

void FakeWindows::on_tray(std::function<void(core::TextControl&)> run) {
  std::lock_guard lock(mu_);
  tray_ = std::move(run);
}

core::TextControl* FakeWindows::tray_control() const {
  std::lock_guard lock(mu_);
  return tray_control_;
}

std::vector<FakeWindows::Result> FakeWindows::results() const {
  std::lock_guard lock(mu_);
  std::vector<Result> out;
  for (const auto& r : results_) out.push_back(*r);
  return out;
}

void FakeWindows::set_clipboard(std::string text) {
  std::lock_guard lock(mu_);
  clipboard_ = std::move(text);
}

namespace {

// Every operation recorded and answered from the script, or as an interface that shows nothing
// would.
class RecordingWindows final : public FakeWindows {
 public:
  using FakeWindows::FakeWindows;
  // Waited for here, while calls still reach this class's operations.
  ~RecordingWindows() override { recorder_->wait_for_calls(); }

  void run_tray(core::TextControl& control) override {
    recorder_->record(Op::run_tray, Json::array());
    std::function<void(core::TextControl&)> tray;
    {
      std::lock_guard lock(mu_);
      tray_control_ = &control;
      tray = tray_;
    }
    if (tray) tray(control);
  }

  std::string tr(const std::string& text) override {
    if (recorder_->lacks(Op::tr)) return Windows::tr(text);
    return recorder_->reply<std::string>(Op::tr, Json::array({text}), [&] { return text; }, text);
  }

  // ---- The text window

  void show_selection(const std::optional<std::string>& text, ActFunction act,
                      const core::Texts& commands,
                      const std::optional<std::string>& start) override {
    recorder_->keep_callback(Op::show_selection, act);
    recorder_->reply<void>(Op::show_selection,
                           Json::array({opt(text), FUNCTION, Json(commands), opt(start)}), [] {});
  }

  void selection_ready(const std::string& selected,
                       const std::optional<std::string>& start,
                       const std::optional<std::string>& heading) override {
    if (recorder_->lacks(Op::selection_ready)) {
      return Windows::selection_ready(selected, start, heading);
    }
    recorder_->reply<void>(Op::selection_ready, Json::array({selected, opt(start), opt(heading)}),
                           [] {}, selected, start, heading);
  }

  core::ResultFill show_result(const std::string& title) override {
    return recorder_->reply<core::ResultFill>(
        Op::show_result, Json::array({title}),
        [&] {
          auto result = std::make_shared<Result>();
          result->title = title;
          {
            std::lock_guard lock(mu_);
            results_.push_back(result);
          }
          core::ResultFill fill;
          fill.fill = [this, result](std::optional<std::string> answer) {
            std::lock_guard lock(mu_);
            result->final = std::move(answer);
          };
          fill.partial = [this, result](const std::string& text) {
            std::lock_guard lock(mu_);
            result->partials.push_back(text);
          };
          return fill;
        },
        title);
  }

  // ---- The chat window

  void show_chat(const base::Json& history, core::ChatSend send,
                 std::function<void()> new_chat) override {
    recorder_->keep_callback(Op::show_chat, send, 0);
    recorder_->keep_callback(Op::show_chat, new_chat, 1);
    recorder_->reply<void>(Op::show_chat, Json::array({history, FUNCTION, FUNCTION}), [] {});
  }

  void chat_partial(const std::string& text) override {
    recorder_->reply<void>(Op::chat_partial, Json::array({text}), [] {}, text);
  }

  void chat_reply(const std::string& answer, const core::Texts& used) override {
    recorder_->reply<void>(Op::chat_reply, Json::array({answer, Json(used)}), [] {}, answer, used);
  }

  core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& request) override {
    if (recorder_->lacks(Op::chat_confirm)) return Windows::chat_confirm(request);
    Json described = Json::array({request.title, request.details, opt(request.button),
                                  Json(request.choices), request.always, request.kind,
                                  request.lang});
    return recorder_->reply<core::ConfirmAnswer>(
        Op::chat_confirm, described, [] { return core::ConfirmAnswer(false); }, request);
  }

  void dictated() override {
    if (recorder_->lacks(Op::dictated)) return Windows::dictated();
    recorder_->reply<void>(Op::dictated, Json::array(), [] {});
  }

  void tasks_changed() override {
    if (recorder_->lacks(Op::tasks_changed)) return Windows::tasks_changed();
    recorder_->reply<void>(Op::tasks_changed, Json::array(), [] {});
  }

  // ---- The meetings window

  void meeting_started(const std::string& path, std::function<void()> stop) override {
    if (recorder_->lacks(Op::meeting_started)) return Windows::meeting_started(path, stop);
    recorder_->keep_callback(Op::meeting_started, stop);
    recorder_->reply<void>(Op::meeting_started, Json::array({path, FUNCTION}), [] {});
  }

  void meeting_heard(const std::string& path, const std::string& text, bool final) override {
    if (recorder_->lacks(Op::meeting_heard)) return Windows::meeting_heard(path, text, final);
    recorder_->reply<void>(Op::meeting_heard, Json::array({path, text, final}), [] {}, path, text,
                           final);
  }

  void meeting_progress(const std::string& path, int done, int total) override {
    if (recorder_->lacks(Op::meeting_progress)) return Windows::meeting_progress(path, done, total);
    recorder_->reply<void>(Op::meeting_progress, Json::array({path, done, total}), [] {}, path,
                           done, total);
  }

  void meeting_partial(const std::string& path, const std::string& notes) override {
    if (recorder_->lacks(Op::meeting_partial)) return Windows::meeting_partial(path, notes);
    recorder_->reply<void>(Op::meeting_partial, Json::array({path, notes}), [] {}, path, notes);
  }

  void meeting_summary(const std::string& path, const std::string& notes,
                       const std::optional<std::string>& error) override {
    if (recorder_->lacks(Op::meeting_summary)) return Windows::meeting_summary(path, notes, error);
    recorder_->reply<void>(Op::meeting_summary, Json::array({path, notes, opt(error)}), [] {}, path,
                           notes, error);
  }

  // ---- The clipboard window and what it keeps

  void show_clipboard() override {
    recorder_->reply<void>(Op::show_clipboard, Json::array(), [] {});
  }

  std::string clipboard_text() override {
    if (recorder_->lacks(Op::clipboard_text)) return Windows::clipboard_text();
    return recorder_->reply<std::string>(Op::clipboard_text, Json::array(), [this] {
      std::lock_guard lock(mu_);
      return clipboard_;
    });
  }

  core::TextMap snippet_triggers() override {
    if (recorder_->lacks(Op::snippet_triggers)) return Windows::snippet_triggers();
    return recorder_->reply<core::TextMap>(Op::snippet_triggers, Json::array(),
                                           [] { return core::TextMap{}; });
  }

  std::optional<core::TextMap> ask_fields(const core::Texts& names) override {
    if (recorder_->lacks(Op::ask_fields)) return Windows::ask_fields(names);
    return recorder_->reply<std::optional<core::TextMap>>(
        Op::ask_fields, Json::array({Json(names)}),
        [] { return std::optional<core::TextMap>(core::TextMap{}); }, names);
  }

  void remember_typing(const core::FieldRef& field, const std::string& app,
                       const std::string& text) override {
    if (recorder_->lacks(Op::remember_typing)) return Windows::remember_typing(field, app, text);
    recorder_->reply<void>(Op::remember_typing, Json::array({field_name(field), app, text}), [] {},
                           field, app, text);
  }

  void grab_text(std::function<void(const std::string&)> found) override {
    if (recorder_->lacks(Op::grab_text)) return Windows::grab_text(found);
    recorder_->keep_callback(Op::grab_text, found);
    recorder_->reply<void>(Op::grab_text, Json::array({FUNCTION}), [] {});
  }
};

}  // namespace

std::shared_ptr<FakeWindows> FakeWindows::make(std::shared_ptr<FakeRecorder> recorder) {
  return std::shared_ptr<FakeWindows>(new RecordingWindows(std::move(recorder)));
}

}  // namespace testing
