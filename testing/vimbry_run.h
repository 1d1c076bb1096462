#pragma once
// Runs a built helper program end to end for a tool's test, each case in a world of its own:
// its own HOME, TMPDIR, simulated Mac folder, time zone and locale, and the scripted on-device
// model. Header-only, so it pulls in nothing of the main program.
#include <stdlib.h>

#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "base/text.h"

namespace testing {

// Each tool the program's tool list offers, by name: the parameters object the model is given.
inline std::map<std::string, base::Json> listedToolParameters(const std::string& binary) {
  base::ProcessOptions options;
  options.argv = {binary, "--tools"};
  auto listed = base::run_process(options, {}, 60);
  if (listed.exit_code != 0) throw std::runtime_error("--tools failed: " + listed.err);
  std::map<std::string, base::Json> parameters;
  for (const auto& tool : base::parse_json(listed.out)) parameters[tool["name"]] = tool["parameters"];
  return parameters;
}

struct VimbryWorld {
  std::string timeZone = "Asia/Jerusalem";
  std::string locale = "en_US";
  std::optional<int> firstWeekday{};
  // Variables the runs see besides the world's own (a service's key), each name and value.
  std::vector<std::pair<std::string, std::string>> environment{};
};

class VimbryRun {
 public:
  VimbryRun(std::string binary, VimbryWorld world = {}) : binary_(std::move(binary)), world_(std::move(world)) {
    const char* tmp = getenv("TMPDIR");
    root_ = base::files::create_private_temp_dir(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", "vimbry-run-");
    for (const char* folder : {"home", "tmp", "sim"}) std::filesystem::create_directories(root_ / folder);
    base::Json locale = {{"locale", world_.locale}};
    if (world_.firstWeekday) locale["firstWeekday"] = *world_.firstWeekday;
    base::files::write_atomic(sim() / "locale.json", base::dump(locale));
    base::files::write_atomic(root_ / "debug.log", "");
  }
  ~VimbryRun() {
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  VimbryRun(const VimbryRun&) = delete;
  VimbryRun& operator=(const VimbryRun&) = delete;

  std::filesystem::path home() const { return root_ / "home"; }
  std::filesystem::path tmp() const { return root_ / "tmp"; }
  std::filesystem::path sim() const { return root_ / "sim"; }
  std::string debugLog() const { return base::files::read(root_ / "debug.log").value_or(""); }

  // Writes a file of the simulated Mac ("privacy.json", "calendars/work.ics"), its folder made.
  void simFile(const std::string& name, std::string_view text) const {
    std::filesystem::create_directories((sim() / name).parent_path());
    base::files::write_atomic(sim() / name, text);
  }

  // One streamed chat message whose model calls the tool with the arguments and then says
  // the reply; every line the program wrote, parsed. answers are the lines it reads after
  // the message (a confirmation's "yes").
  std::vector<base::Json> chatCallingTool(std::string_view message, std::string_view tool, const base::Json& arguments,
                                          std::string_view reply = "Done.", std::vector<std::string> answers = {}) {
    return chat(message,
                {{{"toolCalls", {{{"name", tool}, {"arguments", arguments}}}}}, {{"text", reply}}},
                std::move(answers));
  }

  // One streamed chat message answered by the model's scripted turns (fm_scripted.h); every
  // line the program wrote, parsed.
  std::vector<base::Json> chat(std::string_view message, const base::Json& turns, std::vector<std::string> answers = {}) {
    return chatMessages({std::string(message)}, turns, std::move(answers));
  }

  // Several messages, one after another, to one streamed chat; the turns serve them in order.
  std::vector<base::Json> chatMessages(const std::vector<std::string>& messages, const base::Json& turns,
                                       std::vector<std::string> answers = {}) {
    base::Json script = {{"record", (root_ / "requests.jsonl").string()}, {"turns", turns}};
    std::string input;
    for (const auto& message : messages) {
      base::Json request = {{"instructions", "Be brief."},
                            {"turns", base::Json::array()},
                            {"message", "My message: " + message + "\n\n(Now: Monday 9:00)"}};
      if (attached_) request["image"] = *attached_;
      input += base::dump(request, {.compact = true, .ensure_ascii = false}) + "\n";
    }
    for (const auto& answer : answers) input += answer + "\n";
    last_ = run({"--chat", "--stream", "--disclaimed"}, input, script);
    std::vector<base::Json> lines;
    for (const auto& line : base::text::split(last_.out, "\n")) {
      if (!line.empty()) lines.push_back(base::parse_json(line));
    }
    return lines;
  }

  // The picture (an absolute path) attached to the chat messages sent from now on.
  void attach(std::string picture) { attached_ = std::move(picture); }

  // One run by name, as the main program makes it: the result line's object. answers are the
  // lines it reads after the call (a confirmation's "yes").
  base::Json runTool(std::string_view tool, const base::Json& arguments, bool hebrew = false,
                     std::string_view message = "", std::vector<std::string> answers = {}) {
    base::Json call = {{"name", tool},
                       {"arguments", base::dump(arguments, {.compact = true, .ensure_ascii = false})},
                       {"message", message},
                       {"hebrew", hebrew},
                       {"fetched", false}};
    std::string input = base::dump(call, {.compact = true, .ensure_ascii = false}) + "\n";
    for (const auto& answer : answers) input += answer + "\n";
    last_ = run({"--chat", "--tool", "--stream"}, input, base::Json::object());
    auto lines = base::text::split(base::text::strip(last_.out), "\n");
    return lines.empty() ? base::Json() : base::parse_json(lines.back());
  }

  // The requests the scripted model answered, in order.
  std::vector<base::Json> modelRequests() const {
    std::vector<base::Json> requests;
    for (const auto& line : base::text::split(base::files::read(root_ / "requests.jsonl").value_or(""), "\n")) {
      if (line.empty()) continue;
      base::Json request = base::parse_json(line);
      if (request.contains("transcript")) requests.push_back(std::move(request));
    }
    return requests;
  }

  const base::ProcessResult& last() const { return last_; }

 private:
  base::ProcessResult run(std::vector<std::string> flags, const std::string& input, const base::Json& script) {
    base::files::write_atomic(root_ / "script.json", base::dump(script));
    base::ProcessOptions options;
    options.argv = {binary_};
    options.argv.insert(options.argv.end(), flags.begin(), flags.end());
    options.env_set = {{"HOME", home().string()},
                       {"TMPDIR", tmp().string()},
                       {"KELBRIN_SIM_DIR", sim().string()},
                       {"TZ", world_.timeZone},
                       {"LANG", world_.locale + ".UTF-8"},
                       {"KELBRIN_FM_SCRIPT", (root_ / "script.json").string()},
                       {"KELBRIN_DEBUG", (root_ / "debug.log").string()}};
    options.env_unset = {"KELBRIN_FM_URL", "LC_ALL", "LC_TIME", "KELBRIN_MEMORY_DB", "TAVILY_API_KEY"};
    for (const auto& [name, value] : world_.environment) {
      options.env_set[name] = value;
      std::erase(options.env_unset, name);
    }
    return base::run_process(options, input, 60);
  }

  std::string binary_;
  VimbryWorld world_;
  std::filesystem::path root_;
  base::ProcessResult last_;
  std::optional<std::string> attached_;
};

}  // namespace testing
