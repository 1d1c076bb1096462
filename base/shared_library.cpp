#include "base/shared_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace base {

SharedLibrary::SharedLibrary(const std::string& file, std::string what)
    : handle_(dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL)), what_(std::move(what)) {
  if (!handle_) throw std::runtime_error("cannot open " + what_ + ": " + dlerror());
}

void* SharedLibrary::symbol(const char* name) const {
  void* found = dlsym(handle_, name);
  if (!found) throw std::runtime_error(what_ + " has no " + name);
  return found;
}

}  // namespace base
