#pragma once
// Text drawn into a cairo picture in the system font, by the same pango layout that measures
// it (fonts.h), so a Hebrew line is shaped and drawn right to left as the screen shows it.
#include <cairo.h>
#include <pango/pangocairo.h>

#include <functional>
#include <string>

#include "platform/kit/controls.h"

namespace platform::fonts {

// One line with its top-left corner at (x, y) in the picture's current colour.
void draw(cairo_t* cr, const std::string& text, double x, double y, const Font& font);

// A fresh layout over the pinned fonts for drawing into `cr`, without hinting, so that a
// picture comes out the same on every machine and at every scale. `use` runs under the fonts'
// lock; the layout is freed after it.
void with_layout(cairo_t* cr, const std::function<void(PangoLayout*)>& use);

// The pango description of a font: the system font at its size, weight and slant. Free it
// with pango_font_description_free.
PangoFontDescription* description_of(const Font& font);

}  // namespace platform::fonts
