#include <string>
#include <vector>

#include "app/startup.h"
#include "platform/system/process_end.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  // Daemon threads (a refresh, a download, a helper's reader) may still run as the program
  // ends: it ends without destroying the statics and globals they use.
  platform::end_process_now(core::entry(args, app::make_startup()));
}
