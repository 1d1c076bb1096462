#include "memory/helper_lines.h"

#include <mutex>

#include "base/process.h"
#include "core/app_info.h"
#include "platform/system/system_programs.h"

namespace memory {
namespace {

class ChildLines final : public HelperLines {
 public:
  explicit ChildLines(const base::ProcessOptions& options) : child_(options) {}

  std::optional<std::string> next_line() override { return child_.read_line(); }

  void close_input() override {
    std::lock_guard lock(mu_);
    if (closed_) return;
    closed_ = true;
    child_.close_stdin();
  }

  std::pair<std::string, int> finish() override {
    close_input();
    base::ProcessResult end = child_.wait();
    return {end.err, end.exit_code};
  }

 private:
  base::Child child_;
  std::mutex mu_;
  bool closed_ = false;
};

}  // namespace

std::shared_ptr<HelperLines> start_helper(const std::vector<std::string>& args) {
  base::ProcessOptions options;
  options.argv = {core::VIMBRY().string()};
  options.argv.insert(options.argv.end(), args.begin(), args.end());
  options.env_set = platform::program_environment();
  options.read_stdout_while_writing = false;
  return std::make_shared<ChildLines>(options);
}

}  // namespace memory
