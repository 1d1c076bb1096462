#include "vimbry/tools/places/search_arguments.h"

#include "base/text.h"

namespace vimbry::places {

namespace fm = platform::fm;

std::string SearchArguments::trimmed() const { return base::text::strip_chars(search.value_or(""), " \t"); }

fm::GenerationSchema SearchArguments::schemaGuided(std::string_view guide) {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("search", std::string(guide), fm::Schema::string(), true)}));
}

SearchArguments SearchArguments::read(const fm::GeneratedContent& content) {
  return {content.optionalText("search")};
}

}  // namespace vimbry::places
