// An address-book export as any program may write it, read card by card, each value split the
// way the contact store splits N, ORG, NICKNAME and the labels of TEL and EMAIL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/stores/contacts.h"
#include "platform/stores/vcard.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string> skipped;
  for (const auto& card : platform::vcard::read(text, &skipped)) {
    for (const auto& property : card.properties) {
      (void)platform::vcard::components(property.value);
      (void)platform::vcard::list(property.value);
      (void)platform::vcard::unescaped(property.value);
      (void)platform::contacts::label_for_types(property.types);
    }
  }
  return 0;
}
