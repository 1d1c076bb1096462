#include "platform/vision/vision.h"

#include <stdexcept>

#include "base/direction_marks.h"
#include "base/process.h"
#include "base/text.h"
#include "platform/vision/text_recognition.h"

namespace platform::vision {
namespace {

// tesseract on a picture file, or on the picture's bytes given as its input when the file is
// "stdin"; every line it read, as it printed them.
base::ProcessResult tesseract(const std::string& file, std::string_view bytes = {}) {
  base::ProcessOptions options;
  options.argv = {"tesseract", file, "stdout", "-l", "eng"};
  // Its OpenMP threads fight each other on a busy machine (seconds for a small picture); one
  // thread reads a picture in a fraction of one.
  options.env_set = {{"OMP_THREAD_LIMIT", "1"}};
  return base::run_process(options, bytes, 30);
}

}  // namespace

std::vector<std::string> recognizeText(const RgbBitmap& picture) {
  std::optional<std::string> png = png_representation(picture);
  if (!png) return {};
  base::ProcessResult result;
  try {
    result = tesseract("stdin", *png);
  } catch (const base::ProcessError&) {
    return {};
  }
  if (!result.ok()) return {};
  std::vector<std::string> observations;
  for (const std::string& line : base::text::split(base::text::valid_utf8(result.out), "\n")) {
    // Direction marks and the page's closing form feed are tesseract's, not the picture's.
    std::string text = base::text::strip(base::text::without_marks(line));
    if (!text.empty()) observations.push_back(std::move(text));
  }
  return observations;
}

std::string OCRTool::name() const { return "recognizeText"; }

std::string OCRTool::description() const {
  return "Recognizes the text in the picture attached to the prompt.";
}

fm::GenerationSchema OCRTool::parameters() const {
  return fm::GenerationSchema(fm::Schema::object("OCRArguments", {}));
}

std::string OCRTool::call(const fm::GeneratedContent&) {
  base::ProcessResult result = tesseract(picture_);
  if (result.exit_code != 0) {
    throw std::runtime_error("The picture could not be read: " + base::text::strip(result.err));
  }
  return base::text::strip(result.out);
}

}  // namespace platform::vision
