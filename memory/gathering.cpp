#include "memory/gathering.h"

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <filesystem>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/application.h"
#include "core/backend.h"
#include "core/clip_classifiers.h"
#include "core/day_counts.h"
#include "core/focused_field.h"
#include "core/gathering.h"
#include "core/notices.h"
#include "core/secrets.h"
#include "core/settings.h"
#include "core/text_helpers.h"
#include "memory/embedder.h"
#include "memory/meeting_files.h"
#include "memory/store.h"
#include "memory/tasks.h"

namespace memory {
namespace {

namespace fs = std::filesystem;

// Whether the Messages database was read 30 days back in this run of the program.
std::atomic<bool> texts_back{false};

bool among(const std::vector<std::string>& list, const std::string& value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

void keep(const std::vector<MessageRow>& rows) {
  if (!rows.empty()) add(rows);
}

// A failure of a pass names the step it happened in and where the pass took it.
class PassPlace {
 public:
  // The caller's line through the builtin that std::source_location wraps: the clang the fuzzing
  // tree is built with cannot compile std::source_location over this C++ library.
  void at(std::string_view step, unsigned line = __builtin_LINE()) {
    step_ = step;
    line_ = line;
  }
  std::string where() const {
    return std::string(step_) + ", " + fs::path(__FILE__).filename().string() + ":" +
           std::to_string(line_);
  }

 private:
  std::string_view step_ = "start";
  unsigned line_ = 0;
};

// The file's modification time in epoch seconds, with its fraction; none when it is missing.
std::optional<double> modified(const fs::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return static_cast<double>(st.st_mtim.tv_sec) + static_cast<double>(st.st_mtim.tv_nsec) * 1e-9;
}

void index_meeting(const fs::path& base) {
  const meetings::MeetingPaths paths = meetings::meeting_paths(base);
  if (base::files::exists(paths.marker)) return;  // still recorded, or cut short
  std::string title = meetings::meeting_title(base);
  if (title.empty()) title = base.filename().string();
  const double start = meetings::detail::_meeting_time(base);
  for (const auto& [kind, file] : {std::pair{"transcript", paths.transcript},
                                   std::pair{"summary", paths.notes}}) {
    const auto when = modified(file);
    if (!when) continue;
    const std::string version = detail::time_text(*when) + " " + title;
    if (indexed(file.string()) == version) continue;
    const auto text = base::files::read(file);
    if (!text) continue;  // unreadable now: tried again at the next index
    std::vector<MessageRow> pieces;
    const std::string whole = base::text::valid_utf8(*text);
    for (auto& piece : core::_chunks(whole, meetings::MEETING_PIECE)) {
      pieces.push_back({"Meeting", title, "", kind, std::move(piece), start,
                        {{"path", file.string()}, {"meeting", base.filename().string()}}});
    }
    set_document(file.string(), version, pieces);
  }
}

void embed_new_rows() {
  const auto rows = unembedded(VECTORS_PER_PASS);
  if (rows.empty() || !embedder_ready()) return;
  std::vector<std::string> texts;
  for (const auto& [id, row_text] : rows) texts.push_back(row_text);
  const auto vectors = embed(texts);
  std::vector<std::pair<std::int64_t, std::optional<Vector>>> pairs;
  for (std::size_t i = 0; i < rows.size() && i < vectors.size(); ++i) {
    pairs.emplace_back(rows[i].first, vectors[i]);
  }
  set_vectors(pairs);
}

}  // namespace

const std::vector<std::string> SOURCE_APPS = {"Notes", "File", "Git", "Browser"};
const std::vector<std::string> KEPT_SOURCES = {"Git",     "File",    "Notes",     "Browser",
                                               "Meeting", "Day log", "Read later"};

namespace detail {

void remember_pass(long pass) {
  PassPlace place;
  try {
    core::Backend& b = core::backend();
    const auto settings = core::settings();
    place.at("time_in");
    if (b.gathering().user_active()) {
      const std::string front = b.field().front_app();
      core::time_in(front.empty() ? "?" : front, MEMORY_EVERY);
    }
    if (core::setting_on(*settings, "remember_messages")) {
      place.at("scrape_messages");
      keep(b.gathering().scrape_messages());
      if (pass % TEXTS_EVERY == 0 && b.application().full_disk_access()) {
        place.at("recent_texts");
        keep(b.gathering().recent_texts(texts_back ? 1 : 30));
        texts_back = true;
      }
    }
    if (core::setting_on(*settings, "watch_screen") && !core::is_off_app(b.field().front_app())) {
      place.at("watch_screen");
      keep(b.gathering().watch_screen());
    }
    if (pass % TEXTS_EVERY == 0) {
      place.at("index_meetings");
      index_meetings();
    }
    if (pass % SOURCES_EVERY == 0 && core::setting_on(*settings, "remember_sources")) {
      place.at("index_sources");
      index_sources(pass == 0 ? 30 : 2);
    }
    place.at("embed");
    embed_new_rows();
    place.at("idle_embedder");
    idle_embedder();
  } catch (const std::exception& e) {
    base::log::line(std::string("Remembering failed: ") + e.what() + " (" + place.where() + ")");
  }
}

void forget_texts_read() { texts_back = false; }

}  // namespace detail

void remember_loop(core::TextControl& c) {
  // Pass numbers count on while paused, so the schedule keeps its rhythm.
  for (long pass = 0; !c.stopped_during(MEMORY_EVERY); ++pass) {
    if (!c.paused) detail::remember_pass(pass);
  }
}

void notification_loop(core::TextControl& c) {
  core::Backend& b = core::backend();
  if (!b.offers(core::Op::notifications)) return;
  while (!c.stopped_during(NOTIFICATIONS_EVERY)) {
    const auto settings = core::settings();
    if (c.paused) continue;
    try {
      std::vector<MessageRow> kept;
      for (auto& row : b.notices().notifications()) {
        // A banner with a sign-in code is never kept; the code may go to the clipboard.
        if (auto code = core::sign_in_code(row.text)) {
          if (core::setting_on(*settings, "copy_codes")) b.notices().copy_code(*code);
        } else {
          kept.push_back(std::move(row));
        }
      }
      keep(kept);
    } catch (const std::exception& e) {
      base::log::failed("Reading notifications failed", e);
    }
  }
}

void _fire_messages(const std::vector<MessageRow>& rows) {
  const double now = base::clock().time();
  for (const auto& row : rows) {
    if (row.direction != "received" || among(KEPT_SOURCES, row.app)) continue;
    if (now - row.ts >= MESSAGE_TASK_AGE) continue;
    tasks::fire("message", row.app + " · " + row.channel + " · " + row.sender + ": " + row.text);
  }
}

void index_sources(int days) {
  core::Backend& b = core::backend();
  for (const auto& doc : b.gathering().recent_documents(days)) {
    const auto kept_as = indexed(doc.source);
    if (core::SECRETS().contains(doc.title + "\n" + doc.text)) {
      // Kept before: its pieces go and the mark keeps it out; never kept: nothing to record.
      if (kept_as) set_document(doc.source, "secret", {});
      continue;
    }
    if (kept_as == doc.version) continue;
    std::vector<MessageRow> pieces;
    for (auto& piece : core::_chunks(doc.text, meetings::MEETING_PIECE)) {
      pieces.push_back({doc.app, doc.title, "", "kept", std::move(piece), doc.time,
                        {{"path", doc.source}}});
    }
    set_document(doc.source, doc.version, pieces);
  }
  keep(b.gathering().recent_events(days));
  prune(SOURCE_APPS, base::clock().time() - SOURCES_KEEP * 86400);
}

void index_meetings() {
  for (const auto& base : meetings::list_meetings()) index_meeting(base);
}

}  // namespace memory
