#include "platform/security/code_signature.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"

namespace platform {
namespace {

class BundleSignatureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bundle = base::files::create_private_temp_dir(std::filesystem::temp_directory_path(), "bundle-") / "A.app";
  }
  void TearDown() override { std::filesystem::remove_all(bundle.parent_path()); }
  void record(std::string_view text) {
    std::filesystem::create_directories(bundle / "Contents" / "_CodeSignature");
    base::files::write_atomic(bundle / "Contents" / "_CodeSignature" / "signature.json", text);
  }

  std::filesystem::path bundle;
};

TEST_F(BundleSignatureTest, ReadsTheRecordItKeeps) {
  EXPECT_EQ(bundle_signature(bundle), std::nullopt);
  sim::sign_bundle(bundle, {.valid = true, .team = "ABCDE12345", .ad_hoc = false, .identifier = "com.x"});
  const auto signature = bundle_signature(bundle);
  ASSERT_TRUE(signature);
  EXPECT_TRUE(signature->valid);
  EXPECT_EQ(signature->team, "ABCDE12345");
  EXPECT_FALSE(signature->ad_hoc);
  EXPECT_EQ(signature->identifier, "com.x");
}

// The record comes inside a bundle from anywhere (a downloaded update): a value of the wrong
// type makes a signature that is not valid, never an exception out of the reader.
TEST_F(BundleSignatureTest, ARecordOfOtherTypesIsNotAValidSignature) {
  for (const char* text : {R"({"valid": "yes"})", R"({"valid": true, "team": 12345})",
                           R"({"valid": true, "ad_hoc": 1})", R"({"valid": true, "identifier": null})",
                           R"([true])", "not json"}) {
    record(text);
    std::optional<BundleSignature> signature;
    ASSERT_NO_THROW(signature = bundle_signature(bundle)) << text;
    ASSERT_TRUE(signature) << text;
    EXPECT_FALSE(signature->valid) << text;
  }
}

}  // namespace
}  // namespace platform
