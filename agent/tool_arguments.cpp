#include "agent/tool_arguments.h"

#include "base/text.h"

namespace agent {
namespace {

const base::Json* argument(const base::Json& arguments, const char* key) {
  if (!arguments.is_object()) return nullptr;
  const auto found = arguments.find(key);
  return found == arguments.end() || found->is_null() ? nullptr : &*found;
}

}  // namespace

std::string text_arg(const base::Json& arguments, const char* key) {
  const base::Json* value = argument(arguments, key);
  if (value == nullptr) return "";
  return value->is_string() ? value->get<std::string>() : base::dump(*value);
}

long integer_arg(const base::Json& arguments, const char* key) {
  const base::Json* value = argument(arguments, key);
  if (value == nullptr) return 0;
  if (value->is_number()) return value->get<long>();
  if (value->is_string()) {
    try {
      return std::stol(value->get<std::string>());
    } catch (const std::exception&) {
      return 0;
    }
  }
  return 0;
}

std::string trimmed_arg(const base::Json& arguments, const char* key) { return base::text::strip(text_arg(arguments, key)); }

long number_or(const base::Json& arguments, const char* key, long fallback) {
  const long given = integer_arg(arguments, key);
  return given == 0 ? fallback : given;
}

}  // namespace agent
