#pragma once
// A chat run in a temporary home against a fake vendor over a real connection: the fake back
// end holding a key, the real helper program and script runtime, settings without the built-in
// remote servers (which no test reaches), no download of the embedding model, and whatever a
// test does not script turned down at once, never retried. A test makes its own controller in `c`.
#include <memory>

#include "agent/apple_helper.h"
#include "agent/python_sandbox.h"
#include "base/files.h"
#include "base/json.h"
#include "build_paths.h"
#include "core/backend.h"
#include "core/controller.h"
#include "core/settings.h"
#include "memory/memory_test_home.h"
#include "testing/fake_backend.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {

class ChatRunHome : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    core::drop_caches();
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
    fake->answer(core::Op::load_api_key, std::string("sk-test-key"));
    _use_vimbry(VIMBRY_BINARY);
    use_script_runtime({SCRIPT_RUNTIME_BINARY});
    vendor.answer_rest([](const testing::VendorRequest&) { return testing::VendorReply::error(400, "not scripted"); });
  }
  void TearDown() override {
    if (c) c->threads->wait();
    _forget_helpers();
    _use_vimbry({});
    use_script_runtime({});
    core::set_backend(nullptr);
    core::drop_caches();
  }

  void settings(base::Json values) {
    values["mcp_servers"] = base::Json::array();
    values["mcp_added"] = base::Json::array();
    for (const core::McpServer& server : core::BUILT_IN_MCP) values["mcp_added"].push_back(std::string(server.url));
    base::files::write_atomic(home / ".kelbrin.json", values.dump());
    core::drop_caches();
  }

  std::shared_ptr<testing::FakeBackend> fake;
  std::shared_ptr<core::TextControl> c;
  testing::FakeVendor vendor;
  memory::testing_home::OfflineEmbedder offline_embedder;
};

}  // namespace agent
