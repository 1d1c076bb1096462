#pragma once
// Fake system programs for tests: each is named in the simulated Mac's program table
// (sim_dir()/programs.json, platform/system/system_programs.h), logs every run's arguments and
// input as a JSON line, and answers with the output and status the test scripts. Header-only,
// so any folder's tests can use it; the fake itself is testing/fake_program.py.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "build_paths.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"

namespace testing {

struct ProgramAnswer {
  std::string argvContains{};  // empty: any run; else a run with an argument holding it
  std::string argvHas{};       // empty: any run; else a run with exactly this argument
  std::string out{};
  std::string err{};
  int status = 0;
  std::string sh{};  // empty: none; else a shell script run with the run's arguments, its status the run's
};

struct ProgramRun {
  std::string program;  // the macOS path it was started as
  std::vector<std::string> argv;
  std::string stdin;
};

class FakePrograms {
 public:
  // Wrappers and logs go in folder; the table is written in the simulated Mac's folder.
  FakePrograms(std::filesystem::path simDir, std::filesystem::path folder)
      : simDir_(std::move(simDir)), folder_(std::move(folder)) {
    base::files::make_dirs(folder_);
  }

  // The macOS path (such as "/usr/bin/osascript") answers, run after run, with the first of
  // the answers that fits.
  void add(const std::string& macosPath, const std::vector<ProgramAnswer>& answers) {
    std::string name = "fake-" + std::to_string(table_.size());
    base::Json script = {{"program", macosPath}, {"log", log().string()}, {"answers", base::Json::array()}};
    for (const auto& a : answers) {
      base::Json answer = {{"stdout", a.out}, {"stderr", a.err}, {"status", a.status}};
      if (!a.argvContains.empty()) answer["argvContains"] = a.argvContains;
      if (!a.argvHas.empty()) answer["argvHas"] = a.argvHas;
      if (!a.sh.empty()) answer["sh"] = a.sh;
      script["answers"].push_back(answer);
    }
    base::files::write_atomic(folder_ / (name + ".json"), base::dump(script, {.ensure_ascii = false}));
    auto wrapper = folder_ / name;
    base::files::write_atomic(wrapper,
                              "#!/bin/sh\nexec python3 '" + std::string(ORVESSA_SOURCE_DIR) + "/testing/fake_program.py' '" +
                                  (folder_ / (name + ".json")).string() + "' \"$@\"\n",
                              0700);
    use(macosPath, wrapper.string());
  }

  // The macOS path starts the program given instead, which logs nothing here.
  void use(const std::string& macosPath, const std::string& program) {
    table_[macosPath] = program;
    base::files::write_atomic(simDir_ / "programs.json", base::dump(table_));
  }

  // Where the fakes' wrappers and logs are.
  const std::filesystem::path& folder() const { return folder_; }

  // Every run so far, in order.
  std::vector<ProgramRun> runs() const {
    std::vector<ProgramRun> seen;
    for (const auto& line : base::text::split(base::files::read(log()).value_or(""), "\n")) {
      if (line.empty()) continue;
      base::Json run = base::parse_json(line);
      seen.push_back({run["program"], run["argv"].get<std::vector<std::string>>(), run["stdin"]});
    }
    return seen;
  }

 private:
  std::filesystem::path log() const { return folder_ / "runs.jsonl"; }

  std::filesystem::path simDir_;
  std::filesystem::path folder_;
  base::Json table_ = base::Json::object();
};

// The fake programs of a test home, made the first time a test asks for them: until then the
// simulated Mac runs its own stand-ins.
class FakeProgramsOf {
 public:
  // The fakes of the home at root: the table in root/sim, wrappers and logs in root/fakes.
  FakePrograms& in(const std::filesystem::path& root) {
    if (!fakes_) fakes_.emplace(root / "sim", root / "fakes");
    return *fakes_;
  }

 private:
  std::optional<FakePrograms> fakes_;
};

}  // namespace testing
