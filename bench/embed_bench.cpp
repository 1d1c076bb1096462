// The embedding path's own overhead: tokenising a batch of short messages, and one request's
// round trip through the child (pipe, JSON in and out) on a tiny model, so that inference
// itself is next to nothing.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "build_paths.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/process.h"
#include "core/app_info.h"
#include "memory/embedder.h"
#include "memory/onnx_model.h"
#include "memory/testdata/tokenizer_fixtures.h"
#include "memory/tokenizer.h"
#include "testing/fixtures/temp_home_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path GEMMA_FILE = fs::path(ORVESSA_SOURCE_DIR) / "third_party/gemma3-tokenizer/tokenizer.json";

// 1,000 chat-length messages in English and Hebrew, with digits, punctuation and an emoji now
// and then.
std::vector<std::string> short_messages() {
  static const std::vector<std::string> words{
      "meeting", "tomorrow", "at",    "10:30", "with",  "Dana", "the",   "report", "is",
      "ready",   "thanks!",  "see",   "you",   "soon",  "שלום", "מחר",   "בבוקר",  "נפגשים",
      "תודה",    "רבה",      "כן",    "לא",    "אולי",  "🙂",   "ok",    "lunch",  "room 4B,"};
  std::mt19937 rng(11);
  std::uniform_int_distribution<std::size_t> pick(0, words.size() - 1), count(4, 14);
  std::vector<std::string> out;
  for (int i = 0; i < 1000; ++i) {
    std::string text;
    for (std::size_t n = count(rng); n > 0; --n) text += (text.empty() ? "" : " ") + words[pick(rng)];
    out.push_back(text);
  }
  return out;
}

// The Gemma-3 style file when the setup script fetched it, else the small fixture.
const memory::Tokenizer& bench_tokenizer() {
  static const memory::Tokenizer tokenizer =
      fs::exists(GEMMA_FILE) ? memory::Tokenizer::from_file(GEMMA_FILE)
                             : memory::Tokenizer::from_text(memory::bpe_fixture().json);
  return tokenizer;
}

void BM_TokenizeThousandMessages(benchmark::State& state) {
  const std::vector<std::string> messages = short_messages();
  const memory::Tokenizer& tokenizer = bench_tokenizer();
  for (auto _ : state) {
    // In the gatherer's batches of 200.
    for (std::size_t from = 0; from < messages.size(); from += 200) {
      std::vector<std::string> batch(messages.begin() + from, messages.begin() + from + 200);
      benchmark::DoNotOptimize(tokenizer.encode_batch(batch, memory::EMBED_MAX_TOKENS));
    }
  }
  state.SetLabel(fs::exists(GEMMA_FILE) ? "Gemma-3 tokenizer" : "small fixture tokenizer");
}
BENCHMARK(BM_TokenizeThousandMessages)->Unit(benchmark::kMillisecond);

// A temporary home holding the tiny model (Debian's python3-onnx makes it) and the small
// tokenizer; the child is the embed_child program built beside this one.
class TinyModelHome {
 public:
  TinyModelHome() {
    const fs::path dir = memory::EMBED_DIR();
    base::files::make_private_dir(dir);
    const memory::TokenizerFixture fixture = memory::bpe_fixture();
    base::ProcessOptions make;
    make.argv = {"/usr/bin/python3", std::string(ORVESSA_SOURCE_DIR) + "/memory/testdata/make_tiny_embedder.py",
                 dir.string(), std::to_string(fixture.vocab_size()), "16"};
    if (!base::run_process(make, "", 120).ok()) return;
    base::files::write_atomic(dir / "tokenizer.json", fixture.json);
    memory::EmbedSource source;
    source.files.clear();
    for (const char* name : {"onnx/model_q4.onnx", "onnx/model_q4.onnx_data", "tokenizer.json"}) {
      std::string bytes = *base::files::read(dir / fs::path(name).filename());
      source.files.push_back({name, bytes.size(), base::digest::sha256_hex(bytes)});
    }
    source.command = {(core::own_executable().parent_path().parent_path() / "memory" / "embed_child").string()};
    ready_ = fs::exists(source.command[0]) && memory::load_onnx_runtime().empty();
    memory::set_embed_source(source);
  }
  ~TinyModelHome() {
    memory::reset_embedder();
    memory::set_embed_source({});
  }
  bool ready() const { return ready_; }

 private:
  testing::TempHome home_{"embed-bench"};
  bool ready_ = false;
};

void BM_ChildRoundTrip(benchmark::State& state) {
  TinyModelHome home;
  if (!home.ready()) {
    state.SkipWithError("needs python3-onnx, the ONNX runtime and the embed_child program");
    return;
  }
  const std::vector<std::string> texts{"lunch at noon tomorrow?"};
  memory::embed(texts);  // starts the child and loads the model outside the timing
  for (auto _ : state) benchmark::DoNotOptimize(memory::embed(texts));
}
BENCHMARK(BM_ChildRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
