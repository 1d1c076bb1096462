#include "vimbry/dispatch.h"

#include <cstdio>
#include <cstdlib>

#include "vimbry/output.h"
#include "vimbry/relaunch.h"

namespace vimbry {

Step chooseStep(const Process& p) {
  const CommandLine& args = p.commandLine;
  if (args.has("--install-dictation")) return Step::installDictation;
  if (p.meeting || args.has("--dictate")) return Step::dictate;
  if (args.has("--chat") && !p.insideApp && !args.has("--disclaimed")) return Step::relaunch;
  if (args.has("--tools")) return Step::toolList;
  if (args.has("--permissions")) return Step::permissions;
  if (args.value("--ask")) return Step::ask;
  if (args.has("--tool")) return Step::toolRun;
  if (args.has("--translate")) return Step::translate;
  return Step::model;
}

namespace {

[[noreturn]] void done() {
  std::fflush(nullptr);
  std::_Exit(0);
}

template <class Slot, class... Args>
[[noreturn]] void runMode(const Slot& slot, std::string_view what, Args&&... args) {
  if (!slot) fail(std::string(what) + " is not part of this build", 2);
  slot(std::forward<Args>(args)...);
  done();
}

}  // namespace

void dispatch(const Modes& modes) {
  const CommandLine& args = process().commandLine;
  switch (chooseStep(process())) {
    case Step::installDictation:
      runMode(modes.installDictation, "--install-dictation");
    case Step::dictate:
      runMode(modes.dictate, "Dictation");
    case Step::relaunch:
      disclaimed();
    case Step::toolList:
      runMode(modes.toolList, "--tools");
    case Step::permissions:
      runMode(modes.permissions, "--permissions");
    case Step::ask:
      runMode(modes.ask, "--ask", *args.value("--ask"));
    case Step::toolRun:
      runMode(modes.toolRun, "--tool");
    case Step::translate: {
      auto language = args.value("--translate");
      if (!language) fail("--translate needs a language (he or en)", 1);
      runMode(modes.translate, "--translate", *language);
    }
    case Step::model:
      runMode(modes.model, "The on-device model");
  }
  std::abort();
}

}  // namespace vimbry
