// The application's script runtime on its own, for the tests and benchmarks of the script
// sandbox, which are not the application and so cannot be started with --python:
// `script_runtime <script> [arguments...]` runs the script as `Orvessa --python` does.
#include <string>
#include <vector>

#include "core/python_runner.h"

int main(int argc, char** argv) {
  return core::run_python(std::vector<std::string>(argv + 1, argv + argc));
}
