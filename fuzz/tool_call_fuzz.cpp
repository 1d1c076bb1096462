// The line a caller gives `vimbry --tool`: a tool's name and its arguments as JSON, read and
// checked against that tool's schema the way the helper does before the tool runs (the tool
// itself is not run). Bad input is an error the helper reports, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string_view>

#include "base/json.h"
#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"
#include "vimbry/tools/tool_table.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  vimbry::tools::makeTools(vimbry::tools::programModules());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto line = base::try_parse_json(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!line || !line->is_object()) return 0;
  const auto name = line->find("name");
  const auto arguments = line->find("arguments");
  if (name == line->end() || !name->is_string() || arguments == line->end() ||
      !arguments->is_string())
    return 0;
  try {
    const auto content =
        platform::fm::GeneratedContent::fromJSON(arguments->get_ref<const std::string&>());
    for (const auto& tool : vimbry::allTools()) {
      if (tool->name() == name->get_ref<const std::string&>()) tool->parameters().validate(content);
    }
    for (const auto& tool : vimbry::hiddenTools()) {
      if (tool->name() == name->get_ref<const std::string&>()) tool->parameters().validate(content);
    }
  } catch (const std::exception&) {
    // the helper turns any error here into the tool's failed result
  }
  return 0;
}
