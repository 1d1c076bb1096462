#include "mac/speech.h"

#include <signal.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <thread>

#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/system/system_programs.h"

namespace mac {
namespace {

struct State {
  std::mutex _speak_lock;
  std::shared_ptr<Reading> _speaking;  // the reading in progress, under _speak_lock
  // _VOICES: the system's voices, read at the first reading aloud and kept.
  std::mutex voices_lock;
  std::optional<std::vector<detail::Voice>> _VOICES;
  std::atomic<int> readers{0};
};

// Readers are daemon threads that may still run at exit: the state is never destroyed.
State& speech_state() {
  static auto* s = new State;
  return *s;
}

// Ends the child and whatever it started (it leads a process group of its own).
void terminate(pid_t process) {
  if (process > 0) ::kill(-process, SIGTERM);
}

// Ends a reading that is still the one in progress.
void finish_locked(const std::shared_ptr<Reading>& reading) {
  if (speech_state()._speaking == reading) speech_state()._speaking = nullptr;
}

// The reader of one reading; counted in `readers` by whoever started it.
void reader(std::shared_ptr<Reading> reading) {
  auto& s = speech_state();
  struct Counted {
    ~Counted() { --speech_state().readers; }
  } counted;
  for (;;) {
    std::pair<std::string, std::string> run;
    {
      std::lock_guard lock(s._speak_lock);
      if (reading->stopped) return;
      if (reading->queue.empty()) {
        finish_locked(reading);
        return;
      }
      run = std::move(reading->queue.front());
      reading->queue.pop_front();
    }
    std::optional<std::string> voice;
    try {
      voice = detail::_voice(run.first);
    } catch (const std::exception&) {
      std::lock_guard lock(s._speak_lock);
      finish_locked(reading);  // no voices to read with: as if the queue had run dry
      return;
    }
    base::ProcessOptions options;
    options.argv = {platform::program_path("/usr/bin/say")};
    if (voice) options.argv.insert(options.argv.end(), {"-v", *voice});
    options.argv.insert(options.argv.end(), {"--", run.second});
    std::unique_ptr<base::Child> child;
    {
      std::lock_guard lock(s._speak_lock);
      if (reading->stopped) return;
      try {
        child = std::make_unique<base::Child>(options);
      } catch (const std::exception&) {
        finish_locked(reading);  // as if the queue had run dry
        return;
      }
      reading->process = child->pid();
    }
    child->wait();
    std::lock_guard lock(s._speak_lock);
    reading->process = 0;
  }
}

}  // namespace

namespace detail {

std::vector<Voice> parse_voices(const std::string& listing) {
  static const base::Regex line(R"re(^(.+?)\s+([a-z]{2})_([A-Z]{2})\s+#)re");
  std::vector<Voice> voices;
  std::size_t start = 0;
  while (start < listing.size()) {
    std::size_t end = listing.find('\n', start);
    if (end == std::string::npos) end = listing.size();
    std::string_view text(listing.data() + start, end - start);
    if (auto m = line.search(text)) voices.push_back({m->group(1), m->group(2), m->group(3)});
    start = end + 1;
  }
  return voices;
}

std::optional<std::string> best_voice(const std::vector<Voice>& voices, const std::string& lang) {
  std::vector<const Voice*> ours;
  for (const auto& v : voices)
    if (v.language == lang) ours.push_back(&v);
  if (ours.empty()) return std::nullopt;
  auto marks = [](const Voice* v) {
    return std::array<bool, 3>{v->name.find("(Premium)") == std::string::npos,
                               v->name.find("(Enhanced)") == std::string::npos,
                               v->name.rfind("Samantha", 0) != 0};
  };
  std::stable_sort(ours.begin(), ours.end(),
                   [&](const Voice* a, const Voice* b) { return marks(a) < marks(b); });
  const Voice* best = ours.front();
  if (lang == "en" && marks(best) == std::array<bool, 3>{true, true, true}) return std::nullopt;
  return base::text::strip(best->name);
}

std::optional<std::string> _voice(const std::string& lang) {
  auto& s = speech_state();
  std::vector<Voice> voices;
  {
    std::lock_guard lock(s.voices_lock);
    if (!s._VOICES) {
      base::ProcessOptions options;
      options.argv = {platform::program_path("/usr/bin/say"), "-v", "?"};
      auto listed = base::run_process(options);  // throws when `say` cannot start
      if (!listed.ok()) throw base::ProcessError("say -v ? failed: " + listed.err);
      s._VOICES = parse_voices(listed.out);
    }
    voices = *s._VOICES;
  }
  return best_voice(voices, lang);
}

void forget_voices() {
  std::lock_guard lock(speech_state().voices_lock);
  speech_state()._VOICES.reset();
}

int readers_running() { return speech_state().readers.load(); }

}  // namespace detail

std::shared_ptr<Reading> speak(const core::Combos& runs, std::shared_ptr<Reading> after) {
  std::shared_ptr<Reading> reading = after;
  if (!reading) {
    stop_speaking();
    reading = std::make_shared<Reading>();
  }
  auto& s = speech_state();
  {
    std::lock_guard lock(s._speak_lock);
    if (reading->stopped) return reading;  // an answer the user stopped stays stopped
    reading->queue.insert(reading->queue.end(), runs.begin(), runs.end());
    if (s._speaking == reading) return reading;  // its reader is at work and reads these too
    s._speaking = reading;
    ++s.readers;
  }
  std::thread(reader, reading).detach();
  return reading;
}

bool stopped(const std::shared_ptr<Reading>& reading) {
  std::lock_guard lock(speech_state()._speak_lock);
  return reading->stopped;
}

bool speaking() {
  std::lock_guard lock(speech_state()._speak_lock);
  return speech_state()._speaking != nullptr;
}

void stop_speaking() {
  auto& s = speech_state();
  std::lock_guard lock(s._speak_lock);
  auto reading = std::exchange(s._speaking, nullptr);
  if (!reading) return;
  reading->stopped = true;
  terminate(reading->process);
}

}  // namespace mac
