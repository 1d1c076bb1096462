#include "mac/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "mac/dispatch.h"
#include "mac/interface.h"
#include "platform/desktop/workspace.h"

namespace mac {
namespace {

constexpr double POLL = 0.2;
constexpr double GRACE = 3;         // for a copy that has just started this one to end
constexpr double QUIT_WAIT = 10;    // for the other copies to obey a terminate request
constexpr double LOCK_AFTER_QUIT = 15;

std::mutex lock_mutex;
std::optional<int> _lock;  // the open lock file, kept for the life of the process
bool told_unusable = false;

// The lock file, opened at the first call and kept; none when it cannot be opened.
std::optional<int> lock_file() {
  if (_lock) return _lock;
  int fd = ::open(LOCK_PATH().c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd >= 0) {
    _lock = fd;
    return _lock;
  }
  if (!told_unusable) {
    told_unusable = true;
    base::log::failed("Opening the lock file " + LOCK_PATH().string(), std::strerror(errno));
  }
  return std::nullopt;
}

void write_own_pid(int fd) {
  std::string pid = std::to_string(::getpid());
  if (::ftruncate(fd, 0) != 0 || ::write(fd, pid.data(), pid.size()) < 0) {
    // The lock is what counts; a holder's id that could not be written reads as none.
    base::log::failed("Writing the lock file " + LOCK_PATH().string(), std::strerror(errno));
  }
  ::fsync(fd);
}

// The holder's process id as the lock file has it; 0 when it is empty or holds no number.
pid_t holder_pid() {
  auto text = base::files::read(LOCK_PATH());
  if (!text) return 0;
  std::string digits = base::text::strip(*text);
  if (digits.empty() || digits.size() > 9 ||
      digits.find_first_not_of("0123456789") != std::string::npos)
    return 0;
  return static_cast<pid_t>(std::stol(digits));
}

std::vector<platform::RunningApplication> other_copies() {
  auto copies =
      platform::workspace::running_applications_with_bundle_identifier(std::string(BUNDLE_IDENTIFIER));
  std::erase_if(copies, [](const auto& app) { return app.pid == ::getpid(); });
  return copies;
}

// Waits, checking every 0.2 s for at most `seconds`, until no other copy runs.
bool others_gone_within(double seconds) {
  double until = base::clock().monotonic() + seconds;
  for (;;) {
    if (other_copies().empty()) return true;
    if (base::clock().monotonic() >= until) return false;
    base::clock().sleep(POLL);
  }
}

bool holding_lock_file() {
  std::lock_guard lock(lock_mutex);
  return _lock.has_value();
}

bool user_quits_the_other() {
  return !_ask(
      tr("Orvessa is already running"),
      tr("Only one Orvessa can run at a time: two would both fix your typing and take the "
             "same keys. The one running is in the menu bar. Quit it to open this one instead."),
      {tr("OK"), tr("Quit the Other One")});
}

}  // namespace

std::filesystem::path LOCK_PATH() { return base::files::home() / ".kelbrin.lock"; }

namespace detail {

bool _locked(double wait) {
  std::lock_guard lock(lock_mutex);
  auto fd = lock_file();
  if (!fd) return true;
  double first = base::clock().monotonic();
  for (;;) {
    if (::flock(*fd, LOCK_EX | LOCK_NB) == 0) {
      write_own_pid(*fd);
      return true;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) {
      base::log::failed("Locking " + LOCK_PATH().string(), std::strerror(errno));
      return true;
    }
    if (base::clock().monotonic() - first >= wait) return false;
    base::clock().sleep(POLL);
  }
}

}  // namespace detail

bool single_instance() {
  if (detail::_locked(GRACE) && others_gone_within(GRACE)) return true;
  pid_t holder = holder_pid();
  if (!user_quits_the_other()) return false;
  if (holder != 0 && holder != ::getpid()) ::kill(holder, SIGINT);
  for (const auto& copy : other_copies()) platform::workspace::terminate(copy.pid);
  if (!others_gone_within(QUIT_WAIT))
    for (const auto& copy : other_copies()) platform::workspace::force_terminate(copy.pid);
  if (!detail::_locked(LOCK_AFTER_QUIT)) return false;
  // Without a lock file only the bundle identifier tells whether the others are gone.
  return holding_lock_file() || other_copies().empty();
}

void reset_single_instance() {
  std::lock_guard lock(lock_mutex);
  if (_lock) ::close(*_lock);
  _lock.reset();
  told_unusable = false;
}

}  // namespace mac
