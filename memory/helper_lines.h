#pragma once
// A listening run of the helper program (`vimbry --meeting` or `--dictate`) as its followers
// see it: the lines it writes, its input to close when the user stops, and how it ended. The
// follower reads on its own thread while the user's stop closes the input from another.
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace memory {

class HelperLines {
 public:
  virtual ~HelperLines() = default;
  // The next line the helper wrote, or none once its output ended.
  virtual std::optional<std::string> next_line() = 0;
  // Tells the helper to stop listening; a second call, or one after the end, does nothing.
  virtual void close_input() = 0;
  // Once the output ended: what the helper wrote to its error stream, and its exit status.
  virtual std::pair<std::string, int> finish() = 0;
};

// Starts the helper program with the arguments. Throws base::ProcessError when it cannot start.
std::shared_ptr<HelperLines> start_helper(const std::vector<std::string>& args);

}  // namespace memory
