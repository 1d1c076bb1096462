#include <csignal>

#include "vimbry/modes.h"
#include "vimbry/shortcut_questions.h"
#include "vimbry/state.h"
#include "vimbry/tools/tool_table.h"

int main(int argc, char** argv) {
  // A caller that stops reading must not kill the program in the middle of a line: the write
  // fails and the run goes on to its end.
  std::signal(SIGPIPE, SIG_IGN);
  vimbry::tools::makeTools(vimbry::tools::programModules());
  vimbry::begin(vimbry::CommandLine(argc, argv));
  vimbry::useProgramQuestions();
  vimbry::dispatch(vimbry::programModes());
}
