#include "memory/embedder.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <mutex>
#include <system_error>
#include <thread>

#include <fmt/format.h>

#include "base/clock.h"
#include "base/files.h"
#include "base/http.h"
#include "base/json.h"
#include "base/log.h"
#include "base/process.h"
#include "base/sha256_stream.h"
#include "base/text.h"
#include "core/app_info.h"
#include "memory/onnx_model.h"
#include "memory/tokenizer.h"

namespace memory {
namespace fs = std::filesystem;

namespace {

constexpr std::size_t CHUNK = 1'048'576;  // download pieces, bytes
constexpr double CONNECT_TIMEOUT = 60;    // seconds, for the connection and for each read
constexpr double CLOSE_WAIT = 5;          // seconds an idle child gets to exit by itself

// One per process, never destroyed: a download thread may still run while the program exits.
struct State {
  std::mutex source_mutex;
  EmbedSource source;  // guarded by source_mutex

  std::mutex lock;                    // every exchange with the child and its idle end
  std::unique_ptr<base::Child> proc;  // guarded by lock
  bool first = false;                 // guarded by lock: the child was started in this run
  std::atomic<double> used{0};
  std::atomic<bool> loading{false};
  std::atomic<double> failed{0};
};

State& state() {
  static State* s = new State;
  return *s;
}

fs::path destination(const EmbedFile& file) { return EMBED_DIR() / fs::path(file.name).filename(); }

bool has_size(const fs::path& path, std::uint64_t size) {
  std::error_code ec;
  auto actual = fs::file_size(path, ec);
  return !ec && actual == size;
}

bool files_present(const EmbedSource& source) {
  for (const EmbedFile& file : source.files) {
    if (!has_size(destination(file), file.size)) return false;
  }
  return true;
}

// Streams one file to a temporary beside its destination through a running digest and
// renames it into place only when its size and digest are the expected ones.
void fetch(const std::string& url, const EmbedFile& file, const fs::path& dest) {
  base::files::AtomicWriter out(dest, 0600);
  base::digest::Sha256Stream digest;
  std::string piece;
  piece.reserve(CHUNK);
  std::uint64_t received = 0;
  bool too_long = false;
  auto flush = [&] {
    digest.update(piece);
    out.write(piece);
    piece.clear();
  };

  base::HttpRequest request;
  request.url = url;
  request.follow_redirects = true;
  request.connect_timeout = CONNECT_TIMEOUT;
  request.timeout = 0;  // a large file takes as long as it takes; stalls are caught below
  request.low_speed_bytes = 1;
  request.low_speed_time = static_cast<long>(CONNECT_TIMEOUT);
  request.max_body = CHUNK;  // an error page, read whole, needs no more
  request.on_head = [](const base::HttpResponse& head) { return head.status == 200; };
  request.on_body = [&](std::string_view data) {
    received += data.size();
    // A server sending more than the file holds is stopped before it fills the disk.
    if (received > file.size) {
      too_long = true;
      return false;
    }
    while (!data.empty()) {
      std::size_t take = std::min(CHUNK - piece.size(), data.size());
      piece.append(data.substr(0, take));
      data.remove_prefix(take);
      if (piece.size() == CHUNK) flush();
    }
    return true;
  };

  base::HttpResponse response;
  try {
    response = base::http_request(request);
  } catch (const base::HttpError&) {
    if (!too_long) throw;
  }
  if (!too_long && response.status != 200) {
    throw std::runtime_error(fmt::format("{} answered with status {}", file.name, response.status));
  }
  flush();
  if (too_long || received != file.size || digest.hex() != file.sha256) {
    throw std::runtime_error(file.name + " did not match its checksum");
  }
  out.commit();
}

// The child's standard error joins ours, which is the application's log.
void pass_on_stderr(const std::string& text) {
  if (text.empty()) return;
  std::fwrite(text.data(), 1, text.size(), stderr);
  std::fflush(stderr);
}

[[noreturn]] void child_failed(State& s, const std::string& error) {
  if (s.proc) {
    s.proc->kill();
    pass_on_stderr(s.proc->take_stderr());
    s.proc.reset();
  }
  throw EmbedderError("The embedding process failed: " + error);
}

std::vector<std::string> child_command(const EmbedSource& source) {
  if (!source.command.empty()) return source.command;
  return {core::own_executable().string(), "--embed"};
}

std::vector<std::optional<Vector>> read_answer(const std::string& line, std::size_t count,
                                               std::string& error) {
  std::optional<base::Json> answer = base::try_parse_json(line);
  if (!answer) {
    error = "its answer is not JSON";
    return {};
  }
  if (!answer->is_array() || answer->size() != count) {
    error = "its answer does not hold one vector per text";
    return {};
  }
  std::vector<std::optional<Vector>> vectors;
  for (const base::Json& row : *answer) {
    Vector v{std::string(EMBED_MODEL), {}};
    if (!row.is_array() || row.empty()) {
      error = "its answer holds something that is not a vector";
      return {};
    }
    for (const base::Json& x : row) {
      if (!x.is_number()) {
        error = "its answer holds something that is not a vector";
        return {};
      }
      v.numbers.push_back(x.get<double>());
    }
    vectors.emplace_back(std::move(v));
  }
  return vectors;
}

// ---- The child's side

// Lines of a file descriptor, without their "\n"; the last line may lack one.
class LineReader {
 public:
  explicit LineReader(int fd) : fd_(fd) {}
  std::optional<std::string> next() {
    for (;;) {
      if (auto nl = buffer_.find('\n', scanned_); nl != std::string::npos) {
        std::string line = buffer_.substr(0, nl);
        buffer_.erase(0, nl + 1);
        scanned_ = 0;
        return line;
      }
      scanned_ = buffer_.size();
      char chunk[65536];
      ssize_t n = ::read(fd_, chunk, sizeof chunk);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (buffer_.empty()) return std::nullopt;
        std::string line = std::move(buffer_);
        buffer_.clear();
        scanned_ = 0;
        return line;
      }
      buffer_.append(chunk, static_cast<std::size_t>(n));
    }
  }

 private:
  int fd_;
  std::string buffer_;
  std::size_t scanned_ = 0;
};

// False when the reader is gone (the pipe is closed).
bool write_line(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

std::vector<std::string> request_texts(const std::string& line) {
  std::optional<base::Json> request = base::try_parse_json(line);
  if (!request || !request->is_object()) throw std::runtime_error("a request that is not a JSON object");
  auto texts = request->find("texts");
  if (texts == request->end() || !texts->is_array() || texts->empty()) {
    throw std::runtime_error("a request without texts");
  }
  auto query = request->find("query");
  if (query != request->end() && !query->is_boolean()) {
    throw std::runtime_error("a request whose query is not true or false");
  }
  const std::string_view prefix =
      query != request->end() && query->get<bool>() ? EMBED_QUERY : EMBED_TEXT;
  std::vector<std::string> out;
  for (const base::Json& text : *texts) {
    if (!text.is_string()) throw std::runtime_error("a request with a text that is not a string");
    out.push_back(std::string(prefix) + text.get<std::string>());
  }
  return out;
}

// Each row at unit length, its numbers rounded to 5 decimal places, as one JSON line.
std::string answer_line(const std::vector<std::vector<float>>& rows) {
  std::string out = "[";
  for (std::size_t r = 0; r < rows.size(); ++r) {
    double norm = 0;
    for (float x : rows[r]) norm += static_cast<double>(x) * x;
    norm = std::sqrt(norm);
    out += r ? ",[" : "[";
    for (std::size_t i = 0; i < rows[r].size(); ++i) {
      double unit = norm > 0 ? rows[r][i] / norm : 0.0;
      double rounded = std::round(unit * 1e5) / 1e5;
      if (i) out += ',';
      fmt::format_to(std::back_inserter(out), "{}", rounded == 0 ? 0.0 : rounded);
    }
    out += ']';
  }
  out += "]\n";
  return out;
}

}  // namespace

void set_embed_source(EmbedSource source) {
  State& s = state();
  std::lock_guard guard(s.source_mutex);
  s.source = std::move(source);
}

EmbedSource embed_source() {
  State& s = state();
  std::lock_guard guard(s.source_mutex);
  return s.source;
}

std::string EMBED_URL() {
  std::string hub = embed_source().hub;
  if (!hub.empty() && hub.back() != '/') hub += '/';
  return hub + std::string(EMBED_REPO_PATH);
}

const std::vector<EmbedFile>& EMBED_FILES() {
  static const std::vector<EmbedFile> files = EmbedSource{}.files;
  return files;
}

fs::path EMBED_DIR() { return MEMORY_DIR() / "models" / "embeddinggemma-300m-q4"; }

bool embedder_ready() {
  State& s = state();
  if (files_present(embed_source())) return true;
  const double now = base::clock().time();
  if (s.loading || now - s.failed < EMBED_RETRY) return false;
  if (!load_onnx_runtime().empty()) {
    s.failed = now;
    return false;
  }
  bool idle = false;
  if (!s.loading.compare_exchange_strong(idle, true)) return false;
  std::thread([] { detail::_download_embedder(); }).detach();
  return false;
}

std::vector<std::optional<Vector>> embed(const std::vector<std::string>& texts, bool query) {
  if (texts.empty() || !embedder_ready()) return std::vector<std::optional<Vector>>(texts.size());
  const EmbedSource source = embed_source();
  State& s = state();
  std::lock_guard guard(s.lock);

  if (!s.proc || !s.proc->running()) {
    if (s.proc) pass_on_stderr(s.proc->take_stderr());
    s.proc.reset();
    base::ProcessOptions options;
    options.argv = child_command(source);
    try {
      s.proc = std::make_unique<base::Child>(options);
    } catch (const std::exception& e) {
      child_failed(s, e.what());
    }
  }
  if (!s.first) {
    // Rows embedded by another model, or given up on, are made again by this one. Checked on
    // every exchange until it is done, so a database failure here is retried next time.
    forget_vectors(std::string(EMBED_MODEL));
    s.first = true;
  }
  s.used = base::clock().time();

  base::Json request = base::Json::object();
  request["texts"] = base::Json::array();
  for (const std::string& text : texts) request["texts"].push_back(base::text::valid_utf8(text));
  request["query"] = query;
  base::DumpOptions compact;
  compact.compact = true;
  compact.ensure_ascii = false;
  const double wait = source.answer_wait + source.answer_wait_per_text * static_cast<double>(texts.size());

  if (!s.proc->write(base::dump(request, compact) + "\n", wait)) {
    child_failed(s, "the request could not be written");
  }
  bool timed_out = false;
  std::optional<std::string> line = s.proc->read_line(wait, &timed_out);
  pass_on_stderr(s.proc->take_stderr());
  if (!line) {
    child_failed(s, timed_out ? fmt::format("no answer within {} seconds", wait)
                              : std::string("it ended without an answer"));
  }
  std::string error;
  std::vector<std::optional<Vector>> vectors = read_answer(*line, texts.size(), error);
  if (!error.empty()) child_failed(s, error);
  return vectors;
}

void idle_embedder() {
  State& s = state();
  std::unique_lock guard(s.lock, std::try_to_lock);
  if (!guard.owns_lock() || !s.proc || !s.proc->running()) return;
  if (base::clock().time() - s.used <= EMBED_IDLE) return;
  std::unique_ptr<base::Child> proc = std::move(s.proc);
  try {
    base::ProcessResult ended = proc->wait(CLOSE_WAIT);  // closes its input; kills on time-out
    pass_on_stderr(ended.err);
  } catch (const std::exception&) {
    proc->kill();
  }
}

void serve_embeddings() {
  std::signal(SIGINT, SIG_IGN);
  // A parent gone shows as a failed write, not as a signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    const fs::path dir = EMBED_DIR();
    Tokenizer tokenizer = Tokenizer::from_file(dir / "tokenizer.json");
    EmbeddingSession session(dir / "model_q4.onnx");
    LineReader input(STDIN_FILENO);
    while (std::optional<std::string> line = input.next()) {
      TokenBatch batch = tokenizer.encode_batch(request_texts(*line), EMBED_MAX_TOKENS, 0);
      if (!write_line(STDOUT_FILENO, answer_line(session.run(batch)))) {
        int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (null >= 0) {
          ::dup2(null, STDOUT_FILENO);
          ::close(null);
        }
        return;
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "The embedding process stopped: %s\n", e.what());
    std::fflush(stderr);
    std::_Exit(1);
  }
}

void reset_embedder() {
  State& s = state();
  std::lock_guard guard(s.lock);
  if (s.proc) s.proc->kill();
  s.proc.reset();
  s.first = false;
  s.used = 0;
  s.failed = 0;
}

namespace detail {

void _download_embedder() {
  State& s = state();
  const EmbedSource source = embed_source();
  try {
    const std::string base_url = EMBED_URL();
    for (const EmbedFile& file : source.files) {
      const fs::path dest = destination(file);
      if (has_size(dest, file.size)) continue;
      base::files::make_private_dir(EMBED_DIR());
      fetch(base_url + file.name, file, dest);
    }
  } catch (const std::exception& e) {
    base::log::line(std::string("Downloading the embedding model failed: ") + e.what());
    s.failed = base::clock().time();
  }
  s.loading = false;
}

bool embedder_loading() { return state().loading; }

bool embedder_running() {
  State& s = state();
  std::lock_guard guard(s.lock);
  return s.proc && s.proc->running();
}

}  // namespace detail

}  // namespace memory
