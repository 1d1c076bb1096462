#pragma once
// Images as cairo surfaces, for the code that draws pictures with cairo.
#include <cairo.h>

#include <string>

#include "platform/kit/image.h"

namespace platform {

// A new surface (premultiplied ARGB) holding the bitmap's pixels; destroy it after use.
cairo_surface_t* surface_of(const ImageRep& rep);
// The surface's pixels back into the representation, straight RGBA, as large as it already is.
void read_surface(cairo_surface_t* surface, ImageRep& rep);
// The surface's pixels as PNG bytes: the same pixels give the same bytes.
std::string png_of(cairo_surface_t* surface);

}  // namespace platform
