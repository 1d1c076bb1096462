#pragma once
// The row view of the clipboard window's and the meetings window's lists: the selection is a
// rectangle with rounded corners filling the row, a gradient from left to right, in place of
// the system's highlight.
#include <memory>

#include "platform/kit/table_view.h"

namespace ui {

class _ClipRow : public platform::TableRowView {
 public:
  static std::shared_ptr<_ClipRow> make();
  std::string class_name() const override { return "_ClipRow"; }

 private:
  _ClipRow() = default;
};

}  // namespace ui
