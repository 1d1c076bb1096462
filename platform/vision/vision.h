#pragma once
// Vision's ready-made text-recognition tool for model sessions (macOS 27 on). The system's
// tool reads the picture attached to the session's prompt; the simulated Mac has no session
// pictures of its own, so its tool is told the picture's file when it is made. The request on
// a picture in memory is in platform/vision/text_recognition.h.
#include <string>

#include "platform/model/foundation_models.h"

namespace platform::vision {

class OCRTool : public fm::Tool {
 public:
  explicit OCRTool(std::string picturePath) : picture_(std::move(picturePath)) {}
  std::string name() const override;
  std::string description() const override;
  fm::GenerationSchema parameters() const override;
  // The recognised text, lines as read; throws when the picture cannot be read.
  std::string call(const fm::GeneratedContent& arguments) override;

 private:
  std::string picture_;
};

}  // namespace platform::vision
