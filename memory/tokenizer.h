#pragma once
// Reads a `tokenizer.json` file (the format sentence-embedding models ship their tokenizer in)
// and turns texts into token ids the way that file describes: added tokens cut out first, then
// the normaliser, the pre-tokeniser, the model (BPE by merge rank with byte fallback, or
// WordPiece) and the post-processor's template. No library on this system reads the format,
// hence this reader; it covers the parts such files use and rejects the ones it does not know.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace memory {

struct TokenizerError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A batch of texts as the model takes it: rows × width, row-major, each row padded on the
// right; mask 1 on tokens, 0 on padding.
struct TokenBatch {
  std::size_t rows = 0;
  std::size_t width = 0;
  std::vector<std::int64_t> ids;
  std::vector<std::int64_t> mask;
};

class Tokenizer {
 public:
  // Throws TokenizerError when the file is missing, not JSON, or uses a part not read here.
  static Tokenizer from_file(const std::filesystem::path& path);
  static Tokenizer from_text(std::string_view json);

  // The ids of one text with the post-processor's special tokens. max_length > 0 cuts the
  // end so that the whole, special tokens included, holds at most max_length ids.
  std::vector<std::int64_t> encode(std::string_view text, std::size_t max_length = 0) const;

  // Every text encoded as above, padded with pad_id to the longest of them.
  TokenBatch encode_batch(const std::vector<std::string>& texts, std::size_t max_length,
                          std::int64_t pad_id = 0) const;

  Tokenizer(Tokenizer&&) noexcept;
  Tokenizer& operator=(Tokenizer&&) noexcept;
  ~Tokenizer();

 private:
  struct Impl;
  explicit Tokenizer(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

}  // namespace memory
