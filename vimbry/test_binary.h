#pragma once
// Runs a built helper program for a test, with a scripted model when the test gives a script.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "build_paths.h"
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

// The recorded requests for an answer: token counts and prewarms left out.
inline std::vector<base::Json> modelRequests(const std::filesystem::path& folder) {
  std::vector<base::Json> answering;
  for (auto& r : recordedRequests(folder)) {
    if (r.contains("transcript")) answering.push_back(std::move(r));
  }
  return answering;
}

// The test tools' program on the scripted model, logging to the folder's debug.log (which the
// test makes first: the program never creates it).
inline base::ProcessResult runScripted(const std::filesystem::path& folder, std::vector<std::string> flags,
                                       std::string input, base::Json script) {
  return runBinary({.binary = VIMBRY_TEST_TOOLS_BINARY,
                    .flags = std::move(flags),
                    .input = std::move(input),
                    .environment = {{"KELBRIN_FM_SCRIPT", writeScript(folder, std::move(script))},
                                    {"KELBRIN_DEBUG", (folder / "debug.log").string()}}});
}

}  // namespace vimbry
