#include "vimbry/tools/places/do_on_mac.h"

#include "base/text.h"
#include "platform/system/apple_script.h"
#include "vimbry/conversation.h"
#include "vimbry/main_thread.h"
#include "vimbry/programs.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

constexpr int rewritesAllowed = 2;

struct TaskArguments {
  std::string task;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments",
        {fm::Schema::property("task", "What to do, in words, with every detail the user gave", fm::Schema::string())}));
  }
  static TaskArguments from(const fm::GeneratedContent& content) { return {content.text("task")}; }
};

std::optional<std::string> compileErrorOnMain(const std::string& script) {
  std::optional<std::string> error;
  onMain([&] { error = compileError(script); });
  return error;
}

std::string ranScript(const std::string& script) {
  Ran ran = run("/usr/bin/osascript", {"-e", script});
  if (!ran.ok) return "The script failed: " + ran.said;
  if (ran.said.empty()) return "Done.";
  return "Done. It returned: " + ran.said;
}

class DoOnMac final : public ToolOf<TaskArguments> {
 public:
  std::string name() const override { return "doOnMac"; }
  std::string description() const override {
    return "Do anything on the user's Mac by AppleScript: control apps, files, settings, music, notes, reminders, "
           "windows";
  }
  using ToolOf<TaskArguments>::call;
  std::string call(const TaskArguments& arguments) override {
    doing("Writing a script…", "כותב סקריפט…");
    if (fetched) {
      return "Not done, on purpose: no script runs after reading the web. Ask for it in a message of its own.";
    }
    return told([&] {
      // The default model, not the chat's: the script writer keeps the standard guardrails.
      fm::LanguageModelSession session(fm::SystemLanguageModel::defaultModel(), {},
                                       std::string(doOnMacInstructions));
      std::string script = scriptIn(session.respond(fm::Prompt{arguments.task}).content);
      for (int rewrites = 0;; ++rewrites) {
        std::optional<std::string> error = compileErrorOnMain(script);
        if (!error) break;
        if (rewrites == rewritesAllowed) return "Could not write a working script (" + *error + "):\n" + script;
        fm::GenerationOptions warmer;
        warmer.temperature = 1.0;
        script = scriptIn(
            session.respond(fm::Prompt{"That does not compile: " + *error + ". Write it again."}, warmer).content);
      }
      if (!confirmed(say("Orvessa: run this?", "להריץ את זה?"), arguments.task + "\n\n" + script, say("Run", "הרץ"))) {
        return std::string("Not done: the user did not let it run.");
      }
      return ranScript(script);
    });
  }
};

}  // namespace

const std::string_view doOnMacInstructions =
    "You write AppleScript for macOS. Reply with the script only: no explanation, no Markdown.\n"
    "Use apps' own AppleScript. Name apps in full: \"Google Chrome\", \"Microsoft Word\".\n"
    "Examples:\n"
    "Open github.com in Chrome: tell application \"Google Chrome\" to open location \"https://github.com\"\n"
    "Set the volume to 30%: set volume output volume 30\n"
    "Show a notification saying done: display notification \"Done\" with title \"Orvessa\"\n"
    "Turn on dark mode: tell application \"System Events\" to tell appearance preferences to set dark mode to true\n"
    "Add a note saying buy milk: tell application \"Notes\" to make new note with properties {body:\"Buy milk\"}\n"
    "Remind me to call Dana: tell application \"Reminders\" to make new reminder with properties {name:\"Call Dana\"}\n"
    "Play music: tell application \"Music\" to play\n"
    "Open the Documents folder: tell application \"Finder\" to open (path to documents folder)\n"
    "Email dana@example.com saying hi: tell application \"Mail\"\n"
    "    set m to make new outgoing message with properties {subject:\"Hi\", content:\"Hi\", visible:true}\n"
    "    tell m to make new to recipient with properties {address:\"dana@example.com\"}\n"
    "end tell\n"
    "How much battery is left: do shell script \"pmset -g batt\"\n"
    "Turn off Wi-Fi: do shell script \"networksetup -setairportpower en0 off\"\n"
    "Quit Spotify: tell application \"Spotify\" to quit";

std::string scriptIn(std::string_view reply) {
  std::string script = base::text::replace_all(reply, "```applescript", "");
  script = base::text::replace_all(script, "```", "");
  return base::text::strip_chars(script, " \t\r\n");
}

std::optional<std::string> compileError(const std::string& script) {
  auto compiled = platform::AppleScript::with_source(script);
  if (!compiled) return "not a script";
  std::optional<base::Json> error = compiled->compile();
  if (!error) return std::nullopt;
  auto message = error->find("NSAppleScriptErrorMessage");
  if (message == error->end() || !message->is_string()) return "does not compile";
  return message->get<std::string>();
}

std::shared_ptr<Tool> makeDoOnMac() { return std::make_shared<DoOnMac>(); }

}  // namespace vimbry::places
