#pragma once
// The fake back end's simulated text field, as the fakes of its roles hand it around.
#include <optional>
#include <string>

#include "base/json.h"
#include "core/backend_types.h"

namespace testing {

// The simulated focused text field. Positions count code points, as the core does.
struct FakeField {
  std::string name{};               // how calls on this field are recorded
  std::string text{};
  std::optional<long> caret{};      // none: at the end
  std::optional<std::string> selection{};
  std::string label{};
  bool shows_placeholder = false;   // only a placeholder shows: the field reads as ""
  bool gone = false;                // the element no longer exists
  bool editable = true;
  bool own = false;
  bool is_private = false;
  bool search = false;
  bool name_selection = false;
  bool message_box = false;
};

// How calls on a field are recorded: by the fake field's name, null for any other handle.
inline base::Json field_name(const core::FieldRef& field) {
  auto f = field.as<FakeField>();
  return f ? base::Json(f->name) : base::Json(nullptr);
}

}  // namespace testing
