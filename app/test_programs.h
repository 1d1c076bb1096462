#pragma once
// The application as its tests start it: the program this build tree made.
#include <string>

#include "build_paths.h"

namespace app {

inline const std::string ORVESSA = std::string(ORVESSA_BINARY_DIR) + "/app/Orvessa";

}  // namespace app
