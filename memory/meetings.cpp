#include "memory/meetings.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <mutex>

#include "base/files.h"
#include "base/json.h"
#include "base/log.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/day_counts.h"
#include "core/lexicon.h"
#include "core/notices.h"
#include "core/settings.h"
#include "core/suggestions.h"
#include "core/windows.h"
#include "memory/controller_daemon.h"
#include "memory/meeting_files.h"
#include "platform/system/system_programs.h"

namespace memory::meetings {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr const char* NOTHING_HEARD = "Nothing was heard.";
constexpr const char* NO_MODEL_REGENERATE =
    "No AI model is set up: pick one in Settings, then Regenerate.";
constexpr const char* NO_MODEL = "No AI model is set up: pick one in Settings.";
constexpr const char* SUMMARY_FAILED =
    "The summary failed. Check the AI model in Settings, then Regenerate.";
constexpr const char* NO_ANSWER = "No answer came back. Try again in a moment.";
constexpr const char* TRANSLATION_FAILED = "The translation failed. Try again in a moment.";
constexpr double QUIT_WAIT = 20;
constexpr double PARTIAL_GAP = 0.1;  // at most ten partial texts a second

std::mutex follow_up_mu;
FollowUp& follow_up_hook() {
  static FollowUp hook;
  return hook;
}

// Hands texts that grow to `show`, at most one per PARTIAL_GAP on the process clock; the
// first at once, and the final one always, once the work is done.
class Throttled {
 public:
  explicit Throttled(OnText show) : show_(std::move(show)) {}

  void operator()(const std::string& so_far) {
    if (!show_) return;
    {
      std::lock_guard lock(mu_);
      const double now = base::clock().monotonic();
      if (shown_ && now - shown_at_ < PARTIAL_GAP) return;
      shown_ = so_far;
      shown_at_ = now;
    }
    show_(so_far);
  }

  // The callback to hand the work: none when nobody shows partial texts.
  OnText feed() {
    if (!show_) return {};
    return [this](const std::string& so_far) { (*this)(so_far); };
  }

  void finish(const std::string& whole) {
    if (!show_) return;
    {
      std::lock_guard lock(mu_);
      if (shown_ == whole) return;
      shown_ = whole;
    }
    show_(whole);
  }

 private:
  OnText show_;
  std::mutex mu_;
  std::optional<std::string> shown_;
  double shown_at_ = 0;
};

// The settings and key a model call needs, read afresh; none when no model can be asked.
std::optional<std::pair<base::Json, std::string>> model_access() {
  base::Json config = core::load_config();
  std::string api_key = core::backend().application().load_api_key();
  if (!core::model_usable(config, api_key)) return std::nullopt;
  return std::make_pair(std::move(config), std::move(api_key));
}

std::unique_ptr<base::Child> start_keep_awake() {
  base::ProcessOptions options;
  options.argv = {platform::program_path("/usr/bin/caffeinate"), "-i", "-w",
                  std::to_string(::getpid())};
  options.env_set = platform::program_environment();
  options.discard_stderr = true;
  try {
    return std::make_unique<base::Child>(options);
  } catch (const std::exception& e) {
    base::log::failed("Meeting keep-awake failed", e);
    return nullptr;
  }
}

base::Fd open_for_appending(const fs::path& path) {
  base::Fd fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!fd) base::log::failed("Meeting recording failed", std::string(std::strerror(errno)));
  return fd;
}

void write_line(const base::Fd& fd, const std::string& line) {
  if (!fd) return;
  const std::string out = line + "\n";
  std::size_t written = 0;
  while (written < out.size()) {
    const ssize_t n = ::write(fd.get(), out.data() + written, out.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      base::log::failed("Meeting recording failed", std::string(std::strerror(errno)));
      return;
    }
    written += static_cast<std::size_t>(n);
  }
}

}  // namespace

std::shared_ptr<Recording> recording_of(core::TextControl& c) {
  return std::static_pointer_cast<Recording>(c.meeting.get());
}

void set_follow_up(FollowUp follow_up) {
  std::lock_guard lock(follow_up_mu);
  follow_up_hook() = std::move(follow_up);
}

void toggle_meeting(core::TextControl& c, const std::optional<std::string>& lang) {
  if (recording_of(c)) {
    stop_meeting(c);
    return;
  }
  if (c.dictation.get() || c.paused) return;
  const std::string saved = core::setting_text(*core::settings(), "meeting_lang");
  const std::string language = lang.value_or(saved.empty() ? "en" : saved);
  if (language != saved) core::save_config_or_log({{"meeting_lang", language}});

  auto recording = std::make_shared<Recording>();
  try {
    base::files::make_private_dir(MEETINGS_DIR());
    recording->base = MEETINGS_DIR() / base_name(base::clock().time());
    std::vector<std::string> args = {"--meeting", "--lang", language};
    for (auto& word : core::vocabulary()) args.push_back(std::move(word));
    recording->helper = start_helper(args);
    base::files::write_atomic(meeting_paths(recording->base).marker, "");
  } catch (const std::exception& e) {
    base::log::failed("Meeting recording failed", e);
    if (recording->helper) recording->helper->close_input();
    core::backend().notices().dictation_failed(std::nullopt);
    return;
  }
  recording->keep_awake = start_keep_awake();
  const bool taken = c.meeting.with([&](std::shared_ptr<void>& running) {
    if (running) return false;
    running = recording;
    return true;
  });
  if (!taken) {  // another start won the race: this one never began
    recording->helper->close_input();
    std::error_code ignored;
    fs::remove(meeting_paths(recording->base).marker, ignored);
    return;
  }
  std::weak_ptr<core::TextControl> weak = c.weak_from_this();
  core::backend().windows().meeting_started(recording->base.string(), [weak] {
    if (auto owner = weak.lock()) stop_meeting(*owner);
  });
  core::backend().notices().chime(true);
  on_own_thread(c, "kelbrin_meeting",
                [recording](core::TextControl& owner) { follow_meeting(owner, recording); });
}

void stop_meeting(core::TextControl& c, bool quitting) {
  auto recording = recording_of(c);
  if (!recording) return;
  recording->quitting = quitting;
  recording->helper->close_input();
  if (quitting) recording->followed.wait(QUIT_WAIT);
}

void follow_meeting(core::TextControl& c, const std::shared_ptr<Recording>& recording) {
  const std::string base_path = recording->base.string();
  const MeetingPaths paths = meeting_paths(recording->base);
  {
    const base::Fd transcript = open_for_appending(paths.transcript);
    const std::string heading = base::format_local(base::clock().time(), "%Y-%m-%d %H:%M");
    write_line(transcript, heading);
    core::backend().windows().meeting_heard(base_path, heading, true);
    std::optional<double> stamped_at;
    while (auto line = recording->helper->next_line()) {
      base::Json heard;
      try {
        heard = base::parse_json(*line);
      } catch (const std::exception&) {
        continue;
      }
      if (!heard.is_object() || !heard.contains("text") || !heard["text"].is_string() ||
          !heard.contains("final") || !heard["final"].is_boolean())
        continue;
      std::string said = heard["text"].get<std::string>();
      const bool final = heard["final"].get<bool>();
      if (final) {
        const double now = base::clock().monotonic();
        if (!stamped_at || now - *stamped_at >= MEETING_STAMP) {
          said = "[" + base::format_local(base::clock().time(), "%H:%M") + "] " + said;
          stamped_at = now;
        }
        write_line(transcript, said);
      }
      core::backend().windows().meeting_heard(base_path, said, final);
    }
  }
  const auto [error, status] = recording->helper->finish();
  if (recording->keep_awake) recording->keep_awake->kill();
  c.meeting.with([&](std::shared_ptr<void>& running) {
    if (running == recording) running.reset();
  });
  core::backend().notices().chime(false);
  if (status != 0) {
    const std::string said = text::strip(error);
    base::log::failed("Meeting recording failed", said.empty() ? std::to_string(status) : said);
    core::backend().notices().dictation_failed(status);
  }
  recording->followed.set();
  if (recording->quitting) return;
  std::error_code ignored;
  fs::remove(paths.marker, ignored);
  summarize_meeting(c, recording->base);
  FollowUp follow_up;
  {
    std::lock_guard lock(follow_up_mu);
    follow_up = follow_up_hook();
  }
  if (!follow_up) return;
  try {
    follow_up(c, recording->base);
  } catch (const std::exception& e) {
    base::log::failed("Meeting follow-up failed", e);
  }
}

void summarize_meeting(core::TextControl& c, const fs::path& base) {
  const std::string base_path = base.string();
  const MeetingPaths paths = meeting_paths(base);
  const std::string transcript = text::strip(base::files::read(paths.transcript).value_or(""));
  if (transcript.empty()) {
    core::backend().windows().meeting_summary(base_path, "", NOTHING_HEARD);
    return;
  }
  auto access = model_access();
  if (!access) {
    core::backend().windows().meeting_summary(base_path, "", NO_MODEL_REGENERATE);
    return;
  }
  try {
    Throttled partial([&](const std::string& notes) {
      core::backend().windows().meeting_partial(base_path, notes);
    });
    const std::string notes = meeting_notes(
        transcript, access->first, access->second,
        [&](int done, int total) { core::backend().windows().meeting_progress(base_path, done, total); },
        partial.feed(), c.services().revise);
    partial.finish(notes);
    base::files::write_atomic(paths.notes, notes + "\n");
    core::tally("meeting");
    core::backend().windows().meeting_summary(base_path, notes, std::nullopt);
  } catch (const std::exception& e) {
    base::log::failed("Meeting notes failed", e);
    core::backend().windows().meeting_summary(base_path, "", SUMMARY_FAILED);
  }
}

void resummarize(core::TextControl& c, const fs::path& base) {
  on_own_thread(c, "kelbrin_notes", [base](core::TextControl& owner) {
    summarize_meeting(owner, base);
  });
}

void ask_meeting(core::TextControl& c, const fs::path& base, const std::string& question,
                 const std::vector<QA>& history, Done done, OnText partial) {
  on_own_thread(c, "kelbrin_question", [=](core::TextControl& owner) {
    auto access = model_access();
    if (!access) {
      done(std::nullopt, NO_MODEL);
      return;
    }
    std::optional<std::string> answer;
    try {
      const std::string transcript =
          base::files::read(meeting_paths(base).transcript).value_or("");
      Throttled throttled(partial);
      answer = meeting_answer(transcript, question, history, access->first, access->second,
                              throttled.feed(), owner.services().revise);
      if (answer) throttled.finish(*answer);
    } catch (const std::exception& e) {
      base::log::failed("Meeting question failed", e);
      done(std::nullopt, NO_ANSWER);
      return;
    }
    done(answer, std::nullopt);
  });
}

void translate_meeting(core::TextControl& c, const fs::path& base, Done done, OnText partial) {
  on_own_thread(c, "kelbrin_translate", [=](core::TextControl& owner) {
    auto access = model_access();
    if (!access) {
      done(std::nullopt, NO_MODEL);
      return;
    }
    std::string translation;
    try {
      auto notes = base::files::read(meeting_paths(base).notes);
      if (!notes) throw std::runtime_error("the meeting has no notes");
      Throttled throttled(partial);
      translation = translate_summary(*notes, access->first, access->second, throttled.feed(),
                                      owner.services().revise)
                        .second;
      throttled.finish(translation);
    } catch (const std::exception& e) {
      base::log::failed("Meeting translation failed", e);
      done(std::nullopt, TRANSLATION_FAILED);
      return;
    }
    done(translation, std::nullopt);
  });
}

}  // namespace memory::meetings
