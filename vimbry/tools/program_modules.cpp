#include "vimbry/tools/tool_table.h"

namespace vimbry::tools {

// Each tool module of the calendar and place folders adds its entry here.
const std::vector<ToolModule>& programModules() {
  static const std::vector<ToolModule> modules{};
  return modules;
}

}  // namespace vimbry::tools
