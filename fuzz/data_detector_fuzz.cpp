// Clipboard text, read for phone numbers, links, street addresses and dates.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/documents/data_detector.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const platform::DataDetector detector({platform::CheckingType::phone_number, platform::CheckingType::link,
                                                platform::CheckingType::address, platform::CheckingType::date});
  detector.matches(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
