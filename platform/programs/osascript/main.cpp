// The `osascript` program's stand-in: runs the fixed scripts the program sends, dispatching on
// the comment that names each (see scripts.h).
//   osascript [-e line]... [argument...]     the lines joined make the script
//   osascript <file> [argument...]
#include <chrono>
#include <cstdio>
#include <thread>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "platform/programs/osascript/scripts.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"

namespace osascript {

int execution_error(const Script& script, const std::string& message, int number) {
  std::fprintf(stderr, "0:%zu: execution error: %s (%d)\n", script.text.size(), message.c_str(),
               number);
  return 1;
}

int print_result(const base::Json& result) {
  std::printf("%s\n", base::dump(result, {.compact = true, .ensure_ascii = false}).c_str());
  return 0;
}

void wait_as_scripted(const Script& script) {
  auto knobs = platform::read_sim_object(platform::sim_dir() / "osascript.json");
  auto delays = knobs.find("delay");
  if (delays == knobs.end() || !delays->is_object()) return;
  auto delay = delays->find(script.name);
  if (delay != delays->end() && delay->is_number() && delay->get<double>() > 0)
    std::this_thread::sleep_for(std::chrono::duration<double>(delay->get<double>()));
}

std::optional<int> fail_as_scripted(const Script& script) {
  auto knobs = platform::read_sim_object(platform::sim_dir() / "osascript.json");
  auto errors = knobs.find("error");
  if (errors == knobs.end() || !errors->is_object()) return std::nullopt;
  auto error = errors->find(script.name);
  if (error == errors->end() || !error->is_object()) return std::nullopt;
  return execution_error(script, error->value("message", std::string("AppleEvent timed out.")), error->value("number", -1712));
}

bool contains(const std::string& text, const std::string& searched) {
  return base::text::casefold(text).find(base::text::casefold(searched)) != std::string::npos;
}

namespace {

using Handler = std::function<int(const Script&)>;

const std::map<std::string, Handler>& handlers() {
  static const std::map<std::string, Handler> table{
      {"administrator shell", administrator_shell},
      {"calendar answer", calendar_answer},
      {"notes search", notes_search},
      {"mail read", mail_read},
      {"mail send", mail_send},
      {"mail sender", mail_sender},
      {"mail invite", mail_invite},
      {"messages read", messages_read},
      {"messages send", messages_send},
      {"mail accounts", mail_accounts},
      {"mail draft", mail_draft},
      {"mail attachments", mail_attachments},
      {"mail attachment save", mail_attachment_save},
      {"notes folders", notes_folders},
      {"notes create", notes_create},
      {"notes recent", notes_recent},
      {"mail inbox", mail_inbox},
      {"mail action read", mail_action},
      {"mail action unread", mail_action},
      {"mail action flag", mail_action},
      {"mail action trash", mail_action},
      {"mail action archive", mail_action},
      {"chrome page open", browser_script},
      {"chrome front tab", browser_script},
      {"chrome tab loading", browser_script},
      {"chrome tab exists", browser_script},
      {"chrome page script", browser_script},
      {"chrome open tabs", browser_script},
      {"safari page open", browser_script},
      {"safari front tab", browser_script},
      {"safari tab loading", browser_script},
      {"safari tab exists", browser_script},
      {"safari page script", browser_script},
      {"safari open tabs", browser_script},
      {"chrome feed tab", browser_script},
      {"chrome feed new tab", browser_script},
      {"chrome feed read", browser_script},
      {"chrome feed front", browser_script},
  };
  return table;
}

// The script's name: its first line, when that is a comment ("-- name" or "# name").
Script split(std::string text, std::vector<std::string> args) {
  Script script{"", "", text, std::move(args)};
  std::size_t end = text.find('\n');
  std::string first = text.substr(0, end);
  for (const char* mark : {"--", "#"}) {
    if (first.rfind(mark, 0) != 0) continue;
    std::size_t from = first.find_first_not_of(' ', std::string(mark).size());
    std::size_t to = first.find_last_not_of(" \r");
    script.name = from == std::string::npos ? "" : first.substr(from, to - from + 1);
    script.body = end == std::string::npos ? "" : text.substr(end + 1);
    break;
  }
  return script;
}

}  // namespace
}  // namespace osascript

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("osascript", args);
  std::string text;
  std::size_t i = 0;
  bool from_lines = false;
  for (; i + 1 < args.size() && args[i] == "-e"; i += 2) {
    if (from_lines) text += "\n";
    text += args[i + 1];
    from_lines = true;
  }
  if (!from_lines) {
    if (i >= args.size()) {
      std::fprintf(stderr, "usage: osascript [-e statement | programfile] [argument ...]\n");
      return 1;
    }
    auto file = base::files::read(args[i]);
    if (!file) {
      std::fprintf(stderr, "osascript: %s: No such file or directory\n", args[i].c_str());
      return 1;
    }
    text = *file;
    ++i;
  }
  auto script = osascript::split(text, std::vector<std::string>(args.begin() + i, args.end()));
  if (osascript::shows_notification(script)) return osascript::display_notification(script);
  auto handler = osascript::handlers().find(script.name);
  if (handler == osascript::handlers().end()) {
    std::fprintf(stderr, "osascript: this simulated Mac has no script named \"%s\"\n",
                 script.name.c_str());
    return 1;
  }
  osascript::wait_as_scripted(script);
  if (auto failed = osascript::fail_as_scripted(script)) return *failed;
  return handler->second(script);
}
