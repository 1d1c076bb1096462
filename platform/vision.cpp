#include "platform/vision.h"

#include <stdexcept>

#include "base/process.h"
#include "base/text.h"

namespace platform::vision {

std::string OCRTool::name() const { return "recognizeText"; }

std::string OCRTool::description() const {
  return "Recognizes the text in the picture attached to the prompt.";
}

fm::GenerationSchema OCRTool::parameters() const {
  return fm::GenerationSchema(fm::Schema::object("OCRArguments", {}));
}

// The system's recogniser reads no Hebrew, so neither does the stand-in's.
std::string OCRTool::call(const fm::GeneratedContent&) {
  base::ProcessOptions options;
  options.argv = {"tesseract", picture_, "stdout", "-l", "eng"};
  base::ProcessResult result = base::run_process(options, {}, 30);
  if (result.exit_code != 0) {
    throw std::runtime_error("The picture could not be read: " + base::text::strip(result.err));
  }
  return base::text::strip(result.out);
}

}  // namespace platform::vision
