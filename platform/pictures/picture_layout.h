#pragma once
// What a window's picture shows wrong with its layout, read from the record of what was drawn
// where (the texts' extents as pango measured them, the views' frames), not from pixels: a text
// drawn over another or over a control, two controls over one another, a text cut short to fit.
#include <string>
#include <vector>

#include "platform/pictures/window_picture.h"

namespace platform::pictures {

// One sentence for each fault found, naming the texts and views; none for a sound layout. A
// view and what lies inside it never count as overlapping, nor does what its clipping
// ancestors hide.
std::vector<std::string> layout_faults(const DrawingRecord& record);

}  // namespace platform::pictures
