#pragma once
// What the chat window's sources share among themselves.
#include <memory>

#include "base/regex.h"

namespace core {
class TextControl;
}

namespace ui::detail {

// A Markdown picture, `![alt](address)`; group 1 is the address.
const base::Regex& _IMAGE();
// The controller the window acts on, or none.
std::shared_ptr<core::TextControl> _controller();

}  // namespace ui::detail
