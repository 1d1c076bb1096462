#pragma once
// The entry's choice of what a run does: the flags are tested in a fixed order and the first
// step that applies decides the run.
#include <functional>
#include <string>

#include "vimbry/state.h"

namespace vimbry {

enum class Step {
  installDictation,  // --install-dictation
  dictate,           // --meeting or --dictate
  relaunch,          // --chat outside the application bundle, not yet --disclaimed
  toolList,          // --tools
  permissions,       // --permissions
  ask,               // --ask <name>
  toolRun,           // --tool
  translate,         // --translate
  model,             // everything else goes on to the model check
};

Step chooseStep(const Process& process);

// The modes a build provides, one slot each. A mode ends the process itself; one that returns
// ends it with status 0.
struct Modes {
  std::function<void()> installDictation;
  std::function<void()> dictate;
  std::function<void()> toolList;
  std::function<void()> permissions;
  std::function<void(const std::string& name)> ask;
  std::function<void()> toolRun;
  std::function<void(const std::string& language)> translate;
  std::function<void()> model;
};

// Runs the chosen step and ends the process.
[[noreturn]] void dispatch(const Modes& modes);

}  // namespace vimbry
