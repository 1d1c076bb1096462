#pragma once
// The embedding model run by the ONNX runtime. The runtime is a shared library found and
// loaded when first needed, so a machine without it simply has no embeddings.
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "memory/tokenizer.h"

namespace memory {

struct OnnxError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Loads the runtime library once per process (a failed attempt is tried again on the next
// call). Empty when it is loaded, otherwise why it is not.
std::string load_onnx_runtime();

class EmbeddingSession {
 public:
  // A CPU session on the model file (its external weights beside it). Throws OnnxError.
  explicit EmbeddingSession(const std::filesystem::path& model);
  ~EmbeddingSession();
  EmbeddingSession(const EmbeddingSession&) = delete;
  EmbeddingSession& operator=(const EmbeddingSession&) = delete;

  // The output `sentence_embedding` of the batch's `input_ids` and `attention_mask`: one row
  // per text. Throws OnnxError.
  std::vector<std::vector<float>> run(const TokenBatch& batch);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace memory
