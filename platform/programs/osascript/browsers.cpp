// The scripts the program sends Google Chrome and Safari (see platform/browser/browser_sim.h for the
// browsers themselves). Each name starts with the browser it tells, "chrome" or "safari";
// every value comes as an argument:
//   page open <address> <"1" to show>   -> "<window id>,<tab>", the tab at the end of the
//                                          first window (a new one when there is none)
//   front tab                           -> "" without a window, else "<window id>,<tab>"
//   tab loading <window> <tab>          -> "true" while the tab loads, "false" when loaded or gone
//   tab exists <window> <tab>           -> "true" or "false"
//   page script <window> <tab> <script> -> the script's value
//   open tabs                           -> "<title>\t<address>" a line, every tab of every window
//   feed tab <window> <tab>             -> "1" after reloading the tab, "" when it is gone
//   feed new tab <address>              -> "<window id>,<tab id>", a tab at the end of the first
//                                          window (a new one when there is none), not shown
//   feed read <window> <tab> <script>   -> "{}" while the tab loads, else the script's value
//   feed front <window> <tab>           -> the tab shown, its window in front, the browser active
// A Chrome tab is its id, a Safari tab its index in the window.
#include <charconv>
#include <cstdio>

#include "platform/browser/browser_sim.h"
#include "platform/programs/osascript/scripts.h"

namespace osascript {
namespace {

namespace browsers = platform::browsers;
using browsers::Browser;

struct Failure {
  std::string message;
  int number;
};

int number(const Script& script, std::size_t at) {
  if (at >= script.args.size()) throw Failure{"Can\u2019t get item " + std::to_string(at + 1) + " of argv.", -1728};
  const std::string& text = script.args[at];
  int value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size())
    throw Failure{"Can\u2019t make \"" + text + "\" into type integer.", -1700};
  return value;
}

const std::string& argument(const Script& script, std::size_t at) {
  if (at >= script.args.size()) throw Failure{"Can\u2019t get item " + std::to_string(at + 1) + " of argv.", -1728};
  return script.args[at];
}

int print(const std::string& text) {
  std::printf("%s\n", text.c_str());
  return 0;
}

std::string pair(int window, int tab) { return std::to_string(window) + "," + std::to_string(tab); }

// The window and tab the script's first two arguments name.
std::pair<browsers::Window*, browsers::Tab*> named_tab(Browser& browser, const Script& script) {
  browsers::Window* window = browser.window(number(script, 0));
  browsers::Tab* tab = window ? browser.tab(*window, number(script, 1)) : nullptr;
  return {window, tab};
}

std::pair<browsers::Window*, browsers::Tab*> existing_tab(Browser& browser, const Script& script, const std::string& name) {
  auto [window, tab] = named_tab(browser, script);
  if (!tab)
    throw Failure{name + " got an error: Can\u2019t get tab " + argument(script, 1) + " of window id " +
                      argument(script, 0) + ".",
                  -1728};
  return {window, tab};
}

int run(Browser& browser, const std::string& name, const std::string& command, const Script& script) {
  if (command == "page open" || command == "feed new tab") {
    const std::string& url = argument(script, 0);
    if (browser.windows().empty()) browser.make_window();
    browsers::Window& window = browser.windows().front();
    browsers::Tab& tab = browser.new_tab(window, url);
    const int made = browser.number_of(window, tab);
    if (command == "page open" && argument(script, 1) == "1") {
      window.active = static_cast<int>(window.tabs.size());
      browser.activate();
    }
    return print(pair(window.id, made));
  }
  if (command == "front tab") {
    if (browser.windows().empty()) return print("");
    browsers::Window& window = browser.windows().front();
    const browsers::Tab& active = window.tabs.at(window.active - 1);
    return print(pair(window.id, browser.number_of(window, active)));
  }
  if (command == "tab loading") {
    auto [window, tab] = named_tab(browser, script);
    return print(tab && browser.loading(*tab) ? "true" : "false");
  }
  if (command == "tab exists") return print(named_tab(browser, script).second ? "true" : "false");
  if (command == "page script") {
    auto [window, tab] = existing_tab(browser, script, name);
    return print(browser.run_javascript(*tab, argument(script, 2)));
  }
  if (command == "feed read") {
    auto [window, tab] = existing_tab(browser, script, name);
    if (browser.loading(*tab)) return print("{}");
    return print(browser.run_javascript(*tab, argument(script, 2)));
  }
  if (command == "open tabs") {
    std::string out;
    for (const auto& window : browser.windows())
      for (const auto& tab : window.tabs) out += browser.title(tab) + "\t" + browser.url(tab) + "\n";
    std::fputs(out.c_str(), stdout);
    return 0;
  }
  if (command == "feed tab") {
    auto [window, tab] = named_tab(browser, script);
    if (!tab) return print("");
    browser.reload(*tab);
    return print("1");
  }
  if (command == "feed front") {
    auto [window, tab] = existing_tab(browser, script, name);
    window->active = static_cast<int>(tab - window->tabs.data()) + 1;
    browser.bring_to_front(*window);
    browser.activate();
    return 0;
  }
  throw Failure{"this simulated Mac has no script named \"" + script.name + "\"", -2700};
}

}  // namespace

int browser_script(const Script& script) {
  const bool chrome = script.name.starts_with("chrome ");
  const std::string name(chrome ? browsers::CHROME : browsers::SAFARI);
  const std::string command = script.name.substr(script.name.find(' ') + 1);
  try {
    Browser browser(name);
    return run(browser, name, command, script);
  } catch (const Failure& failure) {
    return execution_error(script, failure.message, failure.number);
  } catch (const browsers::ScriptError& error) {
    return execution_error(script, error.what(), error.number);
  } catch (const std::exception& error) {
    return execution_error(script, name + " got an error: " + error.what(), -2700);
  }
}

}  // namespace osascript
