#include "testing/returning_user.h"

#include <string>

#include "base/files.h"
#include "base/json.h"
#include "core/app_info.h"

namespace testing {

void returning_user(const std::filesystem::path& home) {
  const std::filesystem::path file = home / ".kelbrin.json";
  base::Json settings = base::try_parse_json(base::files::read(file).value_or("")).value_or(base::Json::object());
  if (!settings.is_object()) settings = base::Json::object();
  settings["welcomed"] = std::string(core::VERSION);
  base::files::write_atomic(file, settings.dump(2));
}

}  // namespace testing
