#pragma once
// The one optional argument of the tools that look through what the user keeps (notes, the
// clipboard history, the shell history): a search, whose guide each tool words for itself.
#include <optional>
#include <string>
#include <string_view>

#include "platform/model/foundation_models.h"

namespace vimbry::places {

struct SearchArguments {
  std::optional<std::string> search;

  // search with spaces and tabs trimmed from both ends; empty when absent, which filters nothing.
  std::string trimmed() const;

  static platform::fm::GenerationSchema schemaGuided(std::string_view guide);
  static SearchArguments read(const platform::fm::GeneratedContent& content);
};

template <const std::string_view& guide>
struct SearchFor : SearchArguments {
  static platform::fm::GenerationSchema schema() { return schemaGuided(guide); }
  static SearchFor from(const platform::fm::GeneratedContent& content) { return {read(content)}; }
};

}  // namespace vimbry::places
