#pragma once
// The names of tool definitions ({name, description, parameters}), in their order.
#include <string>
#include <vector>

#include "base/json.h"

namespace testing {

inline std::vector<std::string> tool_names(const std::vector<base::Json>& tools) {
  std::vector<std::string> out;
  for (const base::Json& tool : tools) out.push_back(tool["name"]);
  return out;
}

}  // namespace testing
