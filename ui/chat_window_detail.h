#pragma once
// What the chat window's sources share among themselves.
#include <memory>
#include <string>

#include "base/regex.h"
#include "platform/kit/controls.h"

namespace core {
class TextControl;
}

namespace ui::detail {

// A Markdown picture, `![alt](address)`; group 1 is the address.
const base::Regex& _IMAGE();
// The controller the window acts on, or none.
std::shared_ptr<core::TextControl> _controller();
// A borderless button with a title or a symbol in the tint, added to the view.
std::shared_ptr<platform::Button> _tinted_button(const std::shared_ptr<platform::View>& view,
                                                 platform::Rect frame, const std::string& title,
                                                 std::shared_ptr<platform::Image> image,
                                                 platform::Color tint, const std::string& tip);

}  // namespace ui::detail
