#pragma once
// Orvessa's composition root: the services of every subsystem, handed to the core's entry.
#include "core/entry.h"

namespace app {

core::Startup make_startup();

}  // namespace app
