#pragma once
// The embedding model: its files, downloaded once in the background and checked, and the
// child process that runs it (the program's own executable with --embed), spoken to in lines
// of JSON: one request with texts in, one line with their unit vectors out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "memory/memory.h"

namespace memory {

inline constexpr std::string_view EMBED_MODEL = "embeddinggemma-300m-q4";
// The public model hub the files come from; a file's address is the hub, EMBED_REPO_PATH and
// the file's name in the repository.
inline constexpr std::string_view EMBED_HUB = "https://huggingface.co/";
inline constexpr std::string_view EMBED_REPO_PATH =
    "onnx-community/embeddinggemma-300m-ONNX/resolve/5090578d9565bb06545b4552f76e6bc2c93e4a66/";
inline constexpr std::string_view EMBED_QUERY = "task: search result | query: ";
inline constexpr std::string_view EMBED_TEXT = "title: none | text: ";
inline constexpr double EMBED_RETRY = 3600;  // seconds after a failure before trying again
inline constexpr double EMBED_IDLE = 300;    // seconds an unused child is kept
inline constexpr std::size_t EMBED_MAX_TOKENS = 256;

// The digests of the three files at the pinned revision.
inline constexpr std::string_view MODEL_Q4_SHA256 =
    "ad1dfee81a70f7944b9b9d1cc6e48075b832881cf33fab2f2b248be78f3f0043";
inline constexpr std::string_view MODEL_Q4_DATA_SHA256 =
    "599962c3143b040de2dd05e5975be3e9091dd067cacc6a8f7186e3203bab9e02";
inline constexpr std::string_view TOKENIZER_SHA256 =
    "4dda02faaf32bc91031dc8c88457ac272b00c1016cc679757d1c441b248b9c47";

struct EmbedFile {
  std::string name;  // in the repository, e.g. "onnx/model_q4.onnx"
  std::uint64_t size = 0;
  std::string sha256;
};

// Where the model comes from and how its process is started. The defaults are the real ones;
// tests point them at a local hub, their own files and a test program.
struct EmbedSource {
  std::string hub = std::string(EMBED_HUB);
  std::vector<EmbedFile> files{
      {"onnx/model_q4.onnx", 519'322, std::string(MODEL_Q4_SHA256)},
      {"onnx/model_q4.onnx_data", 196'725'760, std::string(MODEL_Q4_DATA_SHA256)},
      {"tokenizer.json", 20'323'312, std::string(TOKENIZER_SHA256)},
  };
  // The child's command line; empty: this program's own executable with --embed.
  std::vector<std::string> command;
  // How long an exchange may wait for its answer: a fixed part plus a part per text, so a
  // hung child is killed instead of stalling recall, while a full batch still has time.
  double answer_wait = 60;
  double answer_wait_per_text = 1;
};

void set_embed_source(EmbedSource source);
EmbedSource embed_source();

std::string EMBED_URL();                              // the hub followed by EMBED_REPO_PATH
const std::vector<EmbedFile>& EMBED_FILES();          // the real three files, in order
std::filesystem::path EMBED_DIR();                    // ~/.kelbrin_memory/models/embeddinggemma-300m-q4

// "The embedding process failed: <error>"
struct EmbedderError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// True when every file is in EMBED_DIR with its exact size; otherwise false, and a download
// starts on a thread of its own unless one runs or the last failure is under EMBED_RETRY ago.
bool embedder_ready();

// One vector per text, in order (nothing for every text while the model is not ready).
// Throws EmbedderError when the child fails; the child is killed then.
std::vector<std::optional<Vector>> embed(const std::vector<std::string>& texts, bool query = false);

// Ends the child when it has been unused for more than EMBED_IDLE and no exchange runs.
void idle_embedder();

// The child's main: answers request lines on standard input until it ends.
void serve_embeddings();

// Forgets the child, the download state and the first-start marker (tests).
void reset_embedder();

namespace detail {
// Fetches the files that are missing or of the wrong size; logs and records a failure.
void _download_embedder();
// Whether a download thread is running (tests wait for it to end).
bool embedder_loading();
// Whether the child process exists and runs.
bool embedder_running();
}  // namespace detail

}  // namespace memory
