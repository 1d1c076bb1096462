#pragma once
// The interface language: English texts shown as the user's chosen language has them.
#include <string>

namespace ui {

// The Hebrew text of an English interface text (placeholders unfilled) when the settings'
// interface language is Hebrew and the table has one; otherwise the text unchanged. Any
// thread; the language is read at every call.
std::string tr(const std::string& text);

}  // namespace ui
