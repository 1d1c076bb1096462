#include "vimbry/debug_log.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>

#include "base/clock.h"
#include "base/text.h"

namespace vimbry {

void debugLog(std::string_view line) {
  // One meaning in both programs: "0" is the debug log switched off, anything else its path.
  const char* path = std::getenv("KELBRIN_DEBUG");
  if (path == nullptr || *path == '\0' || std::string_view(path) == "0") return;
  // The main program owns the file and its mode: never create it.
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0) return;
  std::time_t now = static_cast<std::time_t>(std::floor(base::clock().time()));
  std::tm utc{};
  gmtime_r(&now, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S +0000", &utc);
  std::string entry = std::string(stamp) + " vimbry " + std::string(line) + "\n\n";
  // One write, so entries of the two programs never interleave inside an entry.
  [[maybe_unused]] ssize_t written = ::write(fd, entry.data(), entry.size());
  ::close(fd);
}

std::string quotedList(const std::vector<std::string>& texts) {
  std::vector<std::string> quoted;
  for (const auto& text : texts) quoted.push_back("\"" + text + "\"");
  return "[" + base::text::join(quoted, ", ") + "]";
}

}  // namespace vimbry
