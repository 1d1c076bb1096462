#pragma once
// The helper's tests against the stand-in for the local model server.
#include <memory>

#include "base/files.h"
#include "testing/fixtures/fm_server.h"
#include "vimbry/test_home.h"

namespace vimbry {

using ::testing::FakeFmServer;

// A temporary home with an empty debug log and the fake local model server running.
class FmServerHome : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    base::files::write_atomic(root / "debug.log", "");
    server = std::make_unique<FakeFmServer>(root / "sim");
  }
  void TearDown() override {
    server.reset();
    TestHome::TearDown();
  }
  std::unique_ptr<FakeFmServer> server;
};

}  // namespace vimbry
