#include "build_paths.h"
#include "memory/onnx_model.h"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

// The runtime's API table is fetched from the library loaded below, not from a link-time import.
#define ORT_API_MANUAL_INIT
#include <onnxruntime_cxx_api.h>

#include "core/app_info.h"

namespace memory {
namespace {

// Where the runtime library is looked for, in order: the file named by $ORVESSA_ONNXRUNTIME,
// the library beside the running executable (where a bundle carries it), then the copy the
// project's setup script unpacked when this program was built.
std::vector<std::filesystem::path> candidates() {
  std::vector<std::filesystem::path> paths;
  if (const char* named = std::getenv("ORVESSA_ONNXRUNTIME"); named && *named) paths.emplace_back(named);
  if (auto exe = core::own_executable(); !exe.empty()) {
    paths.push_back(exe.parent_path() / "libonnxruntime.so");
  }
  paths.emplace_back(ORVESSA_ORT_LIBRARY);
  return paths;
}

std::mutex runtime_mutex;
bool runtime_ready = false;

}  // namespace

std::string load_onnx_runtime() {
  std::lock_guard lock(runtime_mutex);
  if (runtime_ready) return {};
  std::string why = "the ONNX runtime library was not found";
  for (const auto& path : candidates()) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
      why = dlerror();
      continue;
    }
    using GetApiBase = const OrtApiBase* (*)();
    auto get_base = reinterpret_cast<GetApiBase>(dlsym(handle, "OrtGetApiBase"));
    const OrtApi* api = get_base ? get_base()->GetApi(ORT_API_VERSION) : nullptr;
    if (!api) {
      why = path.string() + " does not offer ONNX runtime API version " +
            std::to_string(ORT_API_VERSION);
      dlclose(handle);
      continue;
    }
    // The library stays loaded for the life of the process: sessions hold its code.
    Ort::InitApi(api);
    runtime_ready = true;
    return {};
  }
  return why;
}

struct EmbeddingSession::Impl {
  Ort::Env env{ORT_LOGGING_LEVEL_WARNING, "embed"};
  Ort::Session session{nullptr};
};

EmbeddingSession::EmbeddingSession(const std::filesystem::path& model) {
  if (std::string why = load_onnx_runtime(); !why.empty()) throw OnnxError(why);
  try {
    impl_ = std::make_unique<Impl>();
    Ort::SessionOptions options;  // the CPU provider only: no other is appended
    options.SetGraphOptimizationLevel(GraphOptimizationLevel::ORT_ENABLE_ALL);
    impl_->session = Ort::Session(impl_->env, model.c_str(), options);
  } catch (const Ort::Exception& e) {
    throw OnnxError(e.what());
  }
}

EmbeddingSession::~EmbeddingSession() = default;

std::vector<std::vector<float>> EmbeddingSession::run(const TokenBatch& batch) {
  if (batch.rows == 0) return {};
  try {
    auto memory_info = Ort::MemoryInfo::CreateCpu(OrtArenaAllocator, OrtMemTypeDefault);
    std::array<std::int64_t, 2> shape{static_cast<std::int64_t>(batch.rows),
                                      static_cast<std::int64_t>(batch.width)};
    // The runtime reads inputs in place but takes them as writable buffers.
    std::vector<std::int64_t> ids = batch.ids, mask = batch.mask;
    std::array<Ort::Value, 2> inputs{
        Ort::Value::CreateTensor<std::int64_t>(memory_info, ids.data(), ids.size(), shape.data(), 2),
        Ort::Value::CreateTensor<std::int64_t>(memory_info, mask.data(), mask.size(), shape.data(), 2)};
    const char* input_names[] = {"input_ids", "attention_mask"};
    const char* output_names[] = {"sentence_embedding"};
    auto outputs = impl_->session.Run(Ort::RunOptions{nullptr}, input_names, inputs.data(), 2,
                                      output_names, 1);
    auto info = outputs[0].GetTensorTypeAndShapeInfo();
    std::vector<std::int64_t> out_shape = info.GetShape();
    if (info.GetElementType() != ONNX_TENSOR_ELEMENT_DATA_TYPE_FLOAT || out_shape.size() != 2 ||
        out_shape[0] != shape[0] || out_shape[1] <= 0) {
      throw OnnxError("sentence_embedding is not a float matrix with one row per text");
    }
    const float* data = outputs[0].GetTensorData<float>();
    const auto width = static_cast<std::size_t>(out_shape[1]);
    std::vector<std::vector<float>> rows(batch.rows);
    for (std::size_t r = 0; r < batch.rows; ++r) rows[r].assign(data + r * width, data + (r + 1) * width);
    return rows;
  } catch (const Ort::Exception& e) {
    throw OnnxError(e.what());
  }
}

}  // namespace memory
