#pragma once
// Runs a built helper program for a test, with a scripted model when the test gives a script.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "base/text.h"

namespace vimbry {

struct BinaryRun {
  std::string binary = VIMBRY_BINARY;
  std::vector<std::string> flags{};
  std::string input{};
  std::map<std::string, std::string> environment{};  // KELBRIN_FM_* left out unless given here
};

inline base::ProcessResult runBinary(const BinaryRun& run) {
  base::ProcessOptions options;
  options.argv = {run.binary};
  options.argv.insert(options.argv.end(), run.flags.begin(), run.flags.end());
  options.env_set = run.environment;
  for (const char* name : {"KELBRIN_FM_SCRIPT", "KELBRIN_FM_URL"}) {
    if (!run.environment.count(name)) options.env_unset.push_back(name);
  }
  return base::run_process(options, run.input, 20);
}

// The script in a file of the folder, its requests recorded beside it in requests.jsonl.
inline std::string writeScript(const std::filesystem::path& folder, base::Json script) {
  script["record"] = (folder / "requests.jsonl").string();
  auto path = folder / "script.json";
  base::files::write_atomic(path, base::dump(script));
  return path.string();
}

inline std::vector<base::Json> recordedRequests(const std::filesystem::path& folder) {
  std::vector<base::Json> lines;
  auto text = base::files::read(folder / "requests.jsonl").value_or("");
  for (const auto& line : base::text::split(text, "\n")) {
    if (!line.empty()) lines.push_back(base::parse_json(line));
  }
  return lines;
}

}  // namespace vimbry
