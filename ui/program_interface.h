#pragma once
// The program's own interface as the back end is handed it: the windows role, made of this
// folder's windows, and what the back end's own panels and field readers ask of them.
#include <memory>

#include "mac/interface.h"


namespace ui {

std::shared_ptr<mac::Interface> program_interface();

}  // namespace ui
