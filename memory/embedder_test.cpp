#include "build_paths.h"
#include "memory/embedder.h"

#include <httplib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "base/digest.h"
#include "base/files.h"
#include "base/json.h"
#include "base/text.h"
#include "base/log.h"
#include "base/process.h"
#include "memory/memory_test_home.h"
#include "memory/onnx_model.h"
#include "memory/testdata/tokenizer_fixtures.h"
#include "testing/eventually.h"

namespace memory {
namespace {

namespace fs = std::filesystem;

const std::string EMBED_CHILD = std::string(ORVESSA_BINARY_DIR) + "/memory/embed_child";
const std::string GENERATOR = std::string(ORVESSA_SOURCE_DIR) + "/memory/testdata/make_tiny_embedder.py";
constexpr int WIDTH = 16;

// The tiny model and the small tokenizer, made once per test run: name in the repository to
// the file's bytes. Without Debian's python3-onnx the model files are stand-in bytes, enough
// for the download's tests.
struct ModelFiles {
  std::map<std::string, std::string> bytes;
  bool real = false;
};

const ModelFiles& model_files() {
  static const ModelFiles files = [] {
    ModelFiles out;
    out.bytes["tokenizer.json"] = bpe_fixture().json;
    fs::path dir = fs::temp_directory_path() / ("tiny-embedder-" + std::to_string(::getpid()));
    base::ProcessOptions options;
    options.argv = {"/usr/bin/python3", GENERATOR, dir.string(),
                    std::to_string(bpe_fixture().vocab_size()), std::to_string(WIDTH)};
    out.real = base::run_process(options, "", 120).ok();
    out.bytes["onnx/model_q4.onnx"] =
        out.real ? *base::files::read(dir / "model_q4.onnx") : std::string("not a model");
    out.bytes["onnx/model_q4.onnx_data"] =
        out.real ? *base::files::read(dir / "model_q4.onnx_data") : std::string(4096, 'w');
    fs::remove_all(dir);
    return out;
  }();
  return files;
}

// The model hub on 127.0.0.1: serves each file under the pinned repository path, counts the
// requests per file, and can be told to serve other bytes for a file or to refuse it.
class FakeHub {
 public:
  FakeHub() {
    server_.Get(R"(/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::string prefix = "/" + std::string(EMBED_REPO_PATH);
      std::string name = req.path.rfind(prefix, 0) == 0 ? req.path.substr(prefix.size()) : "";
      std::lock_guard lock(mutex_);
      ++requests_[name];
      auto it = served_.find(name);
      if (it == served_.end()) {
        res.status = 404;
        if (auto page = error_pages_.find(name); page != error_pages_.end()) res.set_content(page->second, "text/html");
        return;
      }
      res.set_content(it->second, "application/octet-stream");
    });
    // One request per connection: a client's kept connection would hold up the server's stop.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    ::testing::eventually([&] { return server_.is_running(); });
  }
  ~FakeHub() {
    server_.stop();
    thread_.join();
  }
  std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }
  void serve(const std::string& name, std::string bytes) {
    std::lock_guard lock(mutex_);
    served_[name] = std::move(bytes);
  }
  void refuse(const std::string& name, std::string error_page = {}) {
    std::lock_guard lock(mutex_);
    served_.erase(name);
    error_pages_[name] = std::move(error_page);
  }
  int requests(const std::string& name) {
    std::lock_guard lock(mutex_);
    return requests_[name];
  }
  int total_requests() {
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const auto& [name, count] : requests_) n += count;
    return n;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::map<std::string, std::string> served_;
  std::map<std::string, std::string> error_pages_;
  std::map<std::string, int> requests_;
};

class Embedder : public testing_home::MemoryHome {
 protected:
  void SetUp() override {
    MemoryHome::SetUp();
    reset_embedder();
    EmbedSource source;
    source.hub = hub_.url();
    source.files.clear();
    for (const auto& [name, bytes] : model_files().bytes) {
      hub_.serve(name, bytes);
      source.files.push_back({name, bytes.size(), base::digest::sha256_hex(bytes)});
    }
    // The names sort in the real order: model, weights, tokenizer.
    source.command = {EMBED_CHILD};
    set_embed_source(source);
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mutex_);
      log_.emplace_back(line);
    });
  }
  void TearDown() override {
    wait_for_download();
    reset_embedder();
    set_embed_source(EmbedSource{});
    base::log::set_sink({});
    MemoryHome::TearDown();
  }

  static bool runtime() { return load_onnx_runtime().empty(); }
  // What running the child needs: the runtime and a real model.
  static bool can_embed() { return runtime() && model_files().real; }

  void wait_for_download() { ::testing::eventually([] { return !detail::embedder_loading(); }); }
  std::vector<std::string> log() {
    std::lock_guard lock(log_mutex_);
    return log_;
  }
  fs::path in_dir(const std::string& name) { return EMBED_DIR() / fs::path(name).filename(); }
  void place_all() {
    base::files::make_private_dir(EMBED_DIR());
    for (const auto& [name, bytes] : model_files().bytes) base::files::write_atomic(in_dir(name), bytes);
  }
  void use_command(std::vector<std::string> command, double wait) {
    EmbedSource source = embed_source();
    source.command = std::move(command);
    source.answer_wait = wait;
    source.answer_wait_per_text = 0;
    set_embed_source(source);
  }

  FakeHub hub_;
  std::mutex log_mutex_;
  std::vector<std::string> log_;
};

double norm(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x * x;
  return std::sqrt(sum);
}

TEST_F(Embedder, NoTextsStartsNothing) {
  EXPECT_TRUE(embed({}).empty());
  EXPECT_FALSE(detail::embedder_loading());
  EXPECT_EQ(hub_.total_requests(), 0);
  EXPECT_FALSE(fs::exists(EMBED_DIR()));
}

// Files a download left half written beside the model.
int temporaries_left() {
  int left = 0;
  for (const auto& entry : fs::recursive_directory_iterator(EMBED_DIR())) {
    if (entry.path().extension() == ".tmp") ++left;
  }
  return left;
}

TEST_F(Embedder, DownloadFetchesOnlyTheMissingAndWrongSizedFiles) {
  base::files::make_private_dir(EMBED_DIR());
  base::files::write_atomic(in_dir("onnx/model_q4.onnx"), model_files().bytes.at("onnx/model_q4.onnx"));
  base::files::write_atomic(in_dir("tokenizer.json"), "{}");
  detail::_download_embedder();

  EXPECT_EQ(hub_.requests("onnx/model_q4.onnx"), 0);
  EXPECT_EQ(hub_.requests("onnx/model_q4.onnx_data"), 1);
  EXPECT_EQ(hub_.requests("tokenizer.json"), 1);
  for (const auto& [name, bytes] : model_files().bytes) EXPECT_EQ(base::files::read(in_dir(name)), bytes);
  EXPECT_TRUE(embedder_ready());
  EXPECT_EQ(fs::status(EMBED_DIR()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(temporaries_left(), 0);
}

TEST_F(Embedder, AFileThatDoesNotMatchLeavesNeitherTheFileNorItsPart) {
  const std::string good = model_files().bytes.at("tokenizer.json");
  std::string altered = good;
  altered[altered.size() / 2] ^= 1;
  for (const std::string& served : {altered, good.substr(1), good + "x"}) {
    hub_.serve("tokenizer.json", served);
    {
      std::lock_guard lock(log_mutex_);
      log_.clear();
    }
    detail::_download_embedder();
    EXPECT_FALSE(fs::exists(in_dir("tokenizer.json")));
    EXPECT_EQ(temporaries_left(), 0);
    // The files before it are whole and stay.
    EXPECT_TRUE(fs::exists(in_dir("onnx/model_q4.onnx_data")));
    EXPECT_EQ(log(), std::vector<std::string>{
                         "Downloading the embedding model failed: tokenizer.json did not match its checksum"});
    EXPECT_FALSE(embedder_ready());
  }
}

TEST_F(Embedder, AnErrorPagePastItsRoomIsRefused) {
  hub_.refuse("tokenizer.json", std::string(2 << 20, 'e'));
  detail::_download_embedder();
  EXPECT_EQ(log(), std::vector<std::string>{"Downloading the embedding model failed: GET " + hub_.url() +
                                            std::string(EMBED_REPO_PATH) +
                                            "tokenizer.json refused: its answer is larger than 1048576 bytes"});
  EXPECT_FALSE(fs::exists(in_dir("tokenizer.json")));
  EXPECT_EQ(temporaries_left(), 0);
}

TEST_F(Embedder, AFailedDownloadIsNotTriedAgainWithinTheHour) {
  if (!runtime()) GTEST_SKIP() << "no ONNX runtime library: no download is ever started";
  hub_.refuse("onnx/model_q4.onnx");
  EXPECT_FALSE(embedder_ready());
  wait_for_download();
  EXPECT_EQ(hub_.requests("onnx/model_q4.onnx"), 1);
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0], "Downloading the embedding model failed: onnx/model_q4.onnx answered with status 404");

  clock_->advance(EMBED_RETRY - 1);
  EXPECT_FALSE(embedder_ready());
  EXPECT_FALSE(detail::embedder_loading());
  EXPECT_EQ(hub_.total_requests(), 1);

  hub_.serve("onnx/model_q4.onnx", model_files().bytes.at("onnx/model_q4.onnx"));
  clock_->advance(2);
  EXPECT_FALSE(embedder_ready());
  wait_for_download();
  EXPECT_TRUE(embedder_ready());
}

TEST_F(Embedder, TheChildGivesUnitVectorsThatDependOnTheirPrefix) {
  if (!can_embed()) GTEST_SKIP() << "needs the ONNX runtime library and Debian's python3-onnx";
  auto before = embed({"hello world"});  // nothing yet: this starts the download
  ASSERT_EQ(before.size(), 1u);
  EXPECT_FALSE(before[0]);
  wait_for_download();
  ASSERT_TRUE(embedder_ready());

  auto texts = embed({"hello world", "שלום", "h🦓 and a much longer text than the others"});
  ASSERT_EQ(texts.size(), 3u);
  for (const auto& v : texts) {
    ASSERT_TRUE(v);
    EXPECT_EQ(v->model, EMBED_MODEL);
    EXPECT_EQ(v->numbers.size(), static_cast<std::size_t>(WIDTH));
    EXPECT_NEAR(norm(v->numbers), 1.0, 1e-4);
    for (double x : v->numbers) EXPECT_NEAR(x * 1e5, std::round(x * 1e5), 1e-6);
  }
  auto queries = embed({"hello world"}, true);
  ASSERT_TRUE(queries[0]);
  EXPECT_NE(queries[0]->numbers, texts[0]->numbers);
  // Padding in a batch changes nothing: the same text alone gives the same vector.
  EXPECT_EQ(embed({"hello world"})[0]->numbers, texts[0]->numbers);
}

TEST_F(Embedder, TheFirstStartForgetsOtherVectorsAndAnIdleChildEndsAfterFiveMinutes) {
  if (!can_embed()) GTEST_SKIP() << "needs the ONNX runtime library and Debian's python3-onnx";
  place_all();
  add({{"Slack", "general", "Dana", "received", "lunch at noon", 1'700'000'000.0, nullptr}});
  const std::int64_t row = unembedded(10).at(0).first;
  set_vectors({{row, Vector{"older-model", {0.6, 0.8}}}});
  ASSERT_TRUE(unembedded(10).empty());

  ASSERT_TRUE(embed({"lunch"})[0]);
  EXPECT_EQ(unembedded(10).size(), 1u);  // made again by this model
  set_vectors({{row, Vector{"older-model", {0.6, 0.8}}}});

  clock_->advance(EMBED_IDLE - 1);
  idle_embedder();
  EXPECT_TRUE(detail::embedder_running());
  clock_->advance(2);
  idle_embedder();
  EXPECT_FALSE(detail::embedder_running());

  ASSERT_TRUE(embed({"lunch"})[0]);  // a new child, without forgetting again
  EXPECT_TRUE(detail::embedder_running());
  EXPECT_TRUE(unembedded(10).empty());
}

struct BrokenChild {
  std::string name;
  std::vector<std::string> command;
  std::string error;
};

class BrokenChildren : public Embedder, public testing::WithParamInterface<BrokenChild> {};

TEST_P(BrokenChildren, AreKilledAndReported) {
  place_all();
  use_command(GetParam().command, 0.3);
  try {
    embed({"hello"});
    ADD_FAILURE() << "no error";
  } catch (const EmbedderError& e) {
    EXPECT_EQ(std::string(e.what()), "The embedding process failed: " + GetParam().error);
  }
  EXPECT_FALSE(detail::embedder_running());
}

INSTANTIATE_TEST_SUITE_P(
    Embedder, BrokenChildren,
    testing::Values(
        BrokenChild{"hung", {"/bin/sh", "-c", "exec sleep 30"}, "no answer within 0.3 seconds"},
        BrokenChild{"not_json", {"/bin/sh", "-c", "read line; echo nonsense; sleep 5"}, "its answer is not JSON"},
        BrokenChild{"wrong_count", {"/bin/sh", "-c", "read line; echo '[[1],[2]]'; sleep 5"},
                    "its answer does not hold one vector per text"},
        BrokenChild{"ends", {"/bin/sh", "-c", "read line"}, "it ended without an answer"},
        BrokenChild{"cannot_start", {"/nonexistent/embed"},
                    "cannot start /nonexistent/embed: program not found"}),
    [](const auto& info) { return info.param.name; });

// The child run directly, as the parent runs it.
class EmbedChild : public Embedder {
 protected:
  void SetUp() override {
    Embedder::SetUp();
    if (IsSkipped()) return;
    if (!can_embed()) GTEST_SKIP() << "needs the ONNX runtime library and Debian's python3-onnx";
    place_all();
  }
  base::ProcessResult run(const std::vector<std::string>& argv, const std::string& input) {
    base::ProcessOptions options;
    options.argv = argv;
    return base::run_process(options, input, 60);
  }
};

TEST_F(EmbedChild, AnswersEachLineAndEndsWithItsInput) {
  auto r = run({EMBED_CHILD}, "{\"texts\": [\"a\", \"bb\"], \"query\": false}\n"
                              "{\"texts\": [\"a\"], \"query\": true}\n");
  EXPECT_EQ(r.exit_code, 0) << r.err;
  auto lines = base::text::split(base::text::rstrip(r.out), "\n");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(base::parse_json(lines[0]).size(), 2u);
  EXPECT_EQ(base::parse_json(lines[1]).size(), 1u);
  EXPECT_EQ(run({EMBED_CHILD}, "").exit_code, 0);
}

TEST_F(EmbedChild, ALineThatIsNotARequestEndsItWithAnError) {
  for (const char* line : {"nonsense\n", "{\"texts\": []}\n", "{\"texts\": [1]}\n", "[]\n"}) {
    auto r = run({EMBED_CHILD}, line);
    EXPECT_NE(r.exit_code, 0) << line;
    EXPECT_EQ(r.out, "") << line;
  }
}

TEST_F(EmbedChild, IgnoresTheInterruptAndEndsQuietlyWhenItsReaderIsGone) {
  base::ProcessOptions options;
  options.argv = {EMBED_CHILD};
  base::Child child(options);
  ASSERT_TRUE(child.write("{\"texts\": [\"a\"], \"query\": false}\n"));
  ASSERT_TRUE(child.read_line(30));
  ::kill(child.pid(), SIGINT);
  ASSERT_TRUE(child.write("{\"texts\": [\"b\"], \"query\": false}\n"));
  EXPECT_TRUE(child.read_line(30));
  EXPECT_EQ(child.wait(30).exit_code, 0);

  // Far more answers than a pipe holds, to a reader that leaves after one byte.
  auto r = run({"/bin/bash", "-c",
                "for i in $(seq 2000); do echo '{\"texts\": [\"a\"], \"query\": false}'; "
                "done > \"$1\"; \"$0\" < \"$1\" | head -c 1 >/dev/null; exit ${PIPESTATUS[0]}",
                EMBED_CHILD, (home_.path() / "requests").string()},
               "");
  EXPECT_EQ(r.exit_code, 0) << r.err;
}

}  // namespace
}  // namespace memory
