#include "core/python_runner.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdio>

#include "base/checked_build.h"
#if defined(ORVESSA_ADDRESS_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

namespace core {

int run_python(const std::vector<std::string>& args) {
  if (args.empty()) {
    std::fputs("--python needs the path of a script\n", stderr);
    return 2;
  }
#if defined(ORVESSA_ADDRESS_CHECKED)
  // The interpreter and the extension modules it loads keep their objects until the process
  // ends, by design. A confined script runs with a cleared environment, out of reach of the
  // checked build's leak suppressions, so their report would land in the script's own output.
  __lsan::ScopedDisabler interpreter_keeps_its_objects;
#endif
  PyConfig config;
  PyConfig_InitPythonConfig(&config);
  // The arguments are the script's own: the interpreter reads no options from them.
  config.parse_argv = 0;
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  PyStatus status = PyConfig_SetBytesArgv(&config, static_cast<Py_ssize_t>(argv.size()), argv.data());
  if (!PyStatus_Exception(status))
    status = PyConfig_SetBytesString(&config, &config.run_filename, args[0].c_str());
  if (!PyStatus_Exception(status)) status = Py_InitializeFromConfig(&config);
  PyConfig_Clear(&config);
  if (PyStatus_Exception(status)) {
    if (PyStatus_IsExit(status)) return status.exitcode;
    std::fprintf(stderr, "Python failed to start: %s\n", status.err_msg ? status.err_msg : "");
    return 1;
  }
  return Py_RunMain();
}

}  // namespace core
