#pragma once
// A shared library opened while the program runs, at the first use of what needs it, rather than
// named in the program: the ELF loader has no deferred loading of its own, and every library a
// program names (with those it brings) is mapped and its symbols looked up at each start. One
// small loader per library looks its entry points up here, each with the very type its header
// declares; the library then stays open for the rest of the process.
#include <string>

namespace base {

class SharedLibrary {
 public:
  // `file` is a soname or a path; `what` names the library in errors ("libcurl", "the PDF
  // reader"). Throws std::runtime_error "cannot open <what>: <the loader's reason>".
  SharedLibrary(const std::string& file, std::string what);

  // Throws std::runtime_error "<what> has no <name>".
  template <class Function>
  void look_up(const char* name, Function& entry) const {
    entry = reinterpret_cast<Function>(symbol(name));
  }

 private:
  void* symbol(const char* name) const;

  void* handle_;
  std::string what_;
};

}  // namespace base
