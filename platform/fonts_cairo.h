#pragma once
// Text drawn into a cairo picture in the system font, by the same pango layout that measures
// it (fonts.h), so a Hebrew line is shaped and drawn right to left as the screen shows it.
#include <cairo.h>

#include <string>

#include "platform/controls.h"

namespace platform::fonts {

// One line with its top-left corner at (x, y) in the picture's current colour.
void draw(cairo_t* cr, const std::string& text, double x, double y, const Font& font);

}  // namespace platform::fonts
