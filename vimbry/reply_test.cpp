#include "vimbry/reply.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/model/fm_scripted.h"
#include "vimbry/output.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry {
namespace {

struct ModelUsedCase {
  const char* name;
  const char* os;
  std::vector<std::string> assetIDs;
  const char* described;
};

class ModelUsed : public TestHome, public ::testing::WithParamInterface<ModelUsedCase> {
 protected:
  void TearDown() override {
    platform::fm::setBackend(nullptr);
    TestHome::TearDown();
  }
};

TEST_P(ModelUsed, DescribesTheAssetsTheWindowAndTheSystem) {
  const ModelUsedCase& c = GetParam();
  platform::fm::setBackend(std::make_shared<platform::fm::ScriptedBackend>(
      base::Json{{"os", c.os}, {"contextSize", 8192}, {"variant", "base"}}));
  EXPECT_EQ(modelUsed(c.assetIDs), c.described);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ModelUsed,
    ::testing::Values(
        ModelUsedCase{"NameAndVariant", "27", {"com.apple.fm.language.instruct_3b.base?variant=v7"},
                      "model:\n  instruct_3b.base  (v7)\n  variant base\n"
                      "  context window 8192 tokens, guardrails permissiveContentTransformations\n"
                      "  Version 27.0 (Build 27A1)"},
        ModelUsedCase{"SeveralAndOddIdentifiers", "27", {"plain", "", "?variant=", "a?variant="},
                      "model:\n  plain\n  \n  variant=\n  a\n  variant base\n"
                      "  context window 8192 tokens, guardrails permissiveContentTransformations\n"
                      "  Version 27.0 (Build 27A1)"},
        ModelUsedCase{"PrivateCloudComputeNamesNoAssets", "27", {},
                      "model:\n  Private Cloud Compute (it names no assets)\n"
                      "  context window 8192 tokens, guardrails permissiveContentTransformations\n"
                      "  Version 27.0 (Build 27A1)"},
        ModelUsedCase{"BeforeTheWindowIsKnown", "26.0", {"x?variant=y"},
                      "model:\n  x  (y)\n"
                      "  context window 4096 tokens, guardrails permissiveContentTransformations\n"
                      "  Version 26.0 (Build 26A1)"},
        ModelUsedCase{"WindowWithoutVariant", "26.4", {"x"},
                      "model:\n  x\n"
                      "  context window 8192 tokens, guardrails permissiveContentTransformations\n"
                      "  Version 26.4 (Build 26A5)"}),
    [](const ::testing::TestParamInfo<ModelUsedCase>& info) { return std::string(info.param.name); });

// The reply's lines, read from a pipe the writer is pointed at.
class Reply : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    ASSERT_EQ(pipe(fds), 0);
    setOutputFd(fds[1]);
    platform::fm::setBackend(std::make_shared<platform::fm::ScriptedBackend>(base::Json{
        {"turns", {{{"snapshots", {"A", "An", "An answer"}}}}}}));
  }
  void TearDown() override {
    setOutputFd(-1);
    close(fds[0]);
    platform::fm::setBackend(nullptr);
    TestHome::TearDown();
  }
  std::string written() {
    close(fds[1]);
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
    return out;
  }
  int fds[2];
};

TEST_F(Reply, StreamedWithAPictureAddsOneLineWithItsMarkdown) {
  arguments({"--stream"});
  pictures.set({"file:///tmp/kelbrin-1.png"});
  platform::fm::LanguageModelSession session{platform::fm::SystemLanguageModel()};
  reply(session, {"q"});
  EXPECT_EQ(written(),
            "\"A\"\n\"An\"\n\"An answer\"\n\"An answer\\n\\n![](file:\\/\\/\\/tmp\\/kelbrin-1.png)\"\n");
}

TEST_F(Reply, StreamedWithoutPicturesWritesOnlyTheSnapshots) {
  arguments({"--stream"});
  platform::fm::LanguageModelSession session{platform::fm::SystemLanguageModel()};
  reply(session, {"q"});
  EXPECT_EQ(written(), "\"A\"\n\"An\"\n\"An answer\"\n");
}

TEST_F(Reply, WholeReplyIsPlainTextWithThePicturesAtItsEnd) {
  pictures.set({"file:///a.png", "file:///b.png"});
  platform::fm::LanguageModelSession session{platform::fm::SystemLanguageModel()};
  reply(session, {"q"});
  EXPECT_EQ(written(), "An answer\n\n![](file:///a.png)\n\n![](file:///b.png)\n");
}

}  // namespace
}  // namespace vimbry
