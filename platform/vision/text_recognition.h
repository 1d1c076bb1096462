#pragma once
// Vision's text recognition request (VNRecognizeTextRequest) on a picture in memory. The
// simulated Mac recognises with tesseract (see vision.cpp), in English alone, as the system's
// recogniser reads no Hebrew.
#include <string>
#include <vector>

#include "platform/stores/bitmap.h"

namespace platform::vision {

// The request at the fast recognition level through an image request handler with no options:
// the best candidate string of each observation (a line of text), in reading order. A request
// that fails holds no observations.
std::vector<std::string> recognizeText(const RgbBitmap& picture);

}  // namespace platform::vision
