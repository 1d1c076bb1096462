// A tokenizer.json file as a downloaded model ships it: read, then used on a short text. A
// file the reader does not accept is a TokenizerError, never anything worse.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "memory/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    auto tokenizer =
        memory::Tokenizer::from_text(std::string_view(reinterpret_cast<const char*>(data), size));
    tokenizer.encode("Hello, world! שלום עולם 123", 16);
    tokenizer.encode_batch({"", "a b", "ü"}, 8);
  } catch (const memory::TokenizerError&) {
  }
  return 0;
}
