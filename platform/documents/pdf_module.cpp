#include "platform/documents/pdf_module.h"


#include "base/resources.h"
#include "base/shared_library.h"

namespace platform::pdf {

const Module& open_module(const std::filesystem::path& file) {
  const base::SharedLibrary library(file.string(), "the PDF reader");
  ModuleEntry entry = nullptr;
  library.look_up(MODULE_ENTRY, entry);
  return *entry();  // the module stays open for the rest of the process
}

const Module& module() {
  // A failed open throws out of the initialiser, so the next use tries again.
  static const Module& opened = open_module(base::built_resource(MODULE_FILE));
  return opened;
}

}  // namespace platform::pdf
