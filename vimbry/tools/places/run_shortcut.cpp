#include "vimbry/tools/places/run_shortcut.h"

#include <array>
#include <filesystem>

#include "base/direction_marks.h"
#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "base/uuid.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {

std::atomic<double> RunShortcut::timeLimit{60};

namespace {

namespace fm = platform::fm;
namespace fs = std::filesystem;

constexpr std::array<std::string_view, 2> actionNames{"list", "run"};
constexpr std::size_t namesDescribed = 40;
constexpr std::size_t outputShown = 1500;
constexpr std::string_view program = "/usr/bin/shortcuts";

std::string listText(const std::vector<std::string>& names) {
  return say("The user's shortcuts: ", "הקיצורים של המשתמש: ") + base::text::join(names, ", ");
}

// The one shortcut the wanted name stands for: the name itself, else the only one either
// holds the other, else the only such one the user's message names.
std::optional<std::string> chosen(const std::vector<std::string>& names, const std::string& wanted) {
  for (const auto& name : names) {
    if (RunShortcut::plain(name) == wanted) return name;
  }
  std::vector<std::string> candidates;
  for (const auto& name : names) {
    const std::string form = RunShortcut::plain(name);
    if (form.find(wanted) != std::string::npos || wanted.find(form) != std::string::npos) candidates.push_back(name);
  }
  if (candidates.size() == 1) return candidates.front();
  const std::string message = RunShortcut::plain(userMessage.get());
  std::vector<std::string> named;
  for (const auto& name : candidates) {
    const std::string form = base::text::without_outer_right_to_left_marks(RunShortcut::plain(name));
    if (message.find(form) != std::string::npos) named.push_back(name);
  }
  if (named.size() == 1) return named.front();
  return std::nullopt;
}

// Removes the run's files whatever happens to it.
struct RunFiles {
  fs::path input;
  fs::path output;
  RunFiles() {
    const fs::path folder = platform::temporary_directory();
    input = folder / ("kelbrin-in-" + base::uuid_string() + ".txt");
    output = folder / ("kelbrin-out-" + base::uuid_string() + ".txt");
  }
  ~RunFiles() {
    std::error_code ignored;
    fs::remove(input, ignored);
    fs::remove(output, ignored);
  }
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;
};

std::string ran(const std::string& name, const fs::path& outputFile) {
  std::string output = base::files::read(outputFile).value_or("");
  if (!base::text::is_valid_utf8(output)) output.clear();
  output = base::text::strip_chars(output, " \t\r\n");
  std::string text = say("Ran " + name + ".", "הקיצור " + name + " הורץ.");
  if (output.empty()) return text;
  return text + " " + say("It gave:", "הוא החזיר:") + "\n" + base::text::grapheme_prefix(output, outputShown);
}

class RunShortcutTool final : public ToolOf<RunShortcut::Arguments> {
 public:
  explicit RunShortcutTool(ShortcutNames& names) : names_(names) {}
  std::string name() const override { return "runShortcut"; }
  std::string description() const override {
    const auto& names = names_.names();
    const std::vector<std::string> first(names.begin(), names.begin() + std::min(names.size(), namesDescribed));
    return "Run one of the user's Shortcuts by name. Their shortcuts: " + base::text::join(first, ", ");
  }
  using ToolOf<RunShortcut::Arguments>::call;
  std::string call(const RunShortcut::Arguments& arguments) override { return RunShortcut::call(names_, arguments); }

 private:
  ShortcutNames& names_;
};

}  // namespace

const std::vector<std::string>& ShortcutNames::names() {
  std::call_once(read_, [this] {
    const Ran listing = run(std::string(program), {"list"});
    if (!listing.ok) return;
    for (auto& line : base::text::split(listing.said, "\n")) {
      if (!line.empty()) names_.push_back(std::move(line));
    }
  });
  return names_;
}

ShortcutNames& RunShortcut::names() {
  static ShortcutNames process;
  return process;
}

std::string RunShortcut::plain(std::string_view text) {
  std::string form = base::text::lower(text);
  for (auto [from, to] : std::array<std::pair<std::string_view, std::string_view>, 4>{
           {{"\u2019", "'"}, {"\u2018", "'"}, {"\u201C", "\""}, {"\u201D", "\""}}}) {
    form = base::text::replace_all(form, from, to);
  }
  return base::text::strip_chars(form, " \t");
}

fm::GenerationSchema RunShortcut::Arguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments",
      {fm::Schema::property("action", "list: to tell the user which shortcuts they have. run: only when the user asks to run one",
                            fm::Schema::choice("Action", std::vector<std::string>(actionNames.begin(), actionNames.end()))),
       fm::Schema::property("shortcut", "The shortcut to run, exactly as listed", fm::Schema::string(), true),
       fm::Schema::property("input", "Text to give the shortcut, if it takes any", fm::Schema::string(), true)}));
}

RunShortcut::Arguments RunShortcut::Arguments::from(const fm::GeneratedContent& content) {
  return {content.text("action") == "run" ? Action::run : Action::list, content.optionalText("shortcut"),
          content.optionalText("input")};
}

std::string RunShortcut::call(ShortcutNames& shortcuts, const Arguments& arguments) {
  doing("Checking your shortcuts…", "בודק את הקיצורים…");
  const auto& listed = shortcuts.names();
  const std::string wanted = plain(arguments.shortcut.value_or(""));
  if (arguments.action == Action::list || wanted.empty()) return listText(listed);
  const auto name = chosen(listed, wanted);
  if (!name) {
    return say("No single shortcut called " + wanted + ". ", "אין קיצור יחיד בשם " + wanted + ". ") + listText(listed);
  }

  const std::string input = base::text::strip_chars(arguments.input.value_or(""), " \t\r\n");
  std::string details = *name;
  if (!input.empty()) details += "\n\n" + input;
  if (!confirmed(say("Orvessa: run this shortcut?", "להריץ את הקיצור?"), details, say("Run", "הרץ"))) {
    return say("Not run: the user did not let it.", "לא הורץ: המשתמש לא אישר.");
  }

  RunFiles files;
  base::ProcessOptions options;
  options.argv = {platform::program_path(program), "run", *name, "--output-path", files.output.string(),
                  "--output-type", "public.plain-text"};
  if (!input.empty()) {
    base::files::write_atomic(files.input, input);
    options.argv.insert(options.argv.end(), {"--input-path", files.input.string()});
  }
  // The whole group goes at the limit, so a shortcut's own helpers end with it; the runner
  // signals only a process it has not yet reaped.
  options.new_process_group = true;
  const base::ProcessResult result = base::run_process(options, {}, timeLimit.load());
  if (!result.ok()) {
    return say("The shortcut failed: ", "הקיצור נכשל: ") +
           base::text::strip_chars(base::text::valid_utf8(result.err), " \t\r\n");
  }
  return ran(*name, files.output);
}

std::shared_ptr<Tool> makeRunShortcut(ShortcutNames& names) { return std::make_shared<RunShortcutTool>(names); }

}  // namespace vimbry::places
