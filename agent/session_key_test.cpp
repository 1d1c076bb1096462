#include "agent/session_key.h"

#include <gtest/gtest.h>

#include <memory>

#include "agent/transport.h"
#include "core/backend.h"
#include "testing/fake_backend.h"

namespace agent {
namespace {

class SessionKey : public ::testing::Test {
 protected:
  void SetUp() override {
    core::set_backend(fake);
    fake->answer(core::Op::load_api_key, std::string("sk-first"));
  }
  void TearDown() override {
    _stop_keeping_session_key();
    core::set_backend(nullptr);
  }
  int reads() const { return fake->count("load_api_key"); }

  std::shared_ptr<testing::FakeBackend> fake = std::make_shared<testing::FakeBackend>();
};

// Kept once the launch read it, the key costs the turns no keychain read, until Settings saves
// another or the vendor turns it down; then the next turn reads the new one.
TEST_F(SessionKey, KeptForTheSessionAndLetGoWhenItMayBeStale) {
  keep_session_key();
  ASSERT_EQ(reads(), 1);
  fake->answer(core::Op::load_api_key, std::string("sk-second"));
  EXPECT_EQ(session_key(), "sk-first");
  EXPECT_EQ(reads(), 1);

  forget_session_key();  // saved in Settings
  EXPECT_EQ(session_key(), "sk-second");
  EXPECT_EQ(session_key(), "sk-second");
  EXPECT_EQ(reads(), 2);

  struct Case {
    const char* name;
    std::exception_ptr failure;
    bool forgotten;
  };
  for (const Case& c : {Case{"refused", std::make_exception_ptr(HttpStatusError(401, {}, "")), true},
                        Case{"forbidden", std::make_exception_ptr(HttpStatusError(403, {}, "")), true},
                        Case{"overloaded", std::make_exception_ptr(HttpStatusError(529, {}, "")), false},
                        Case{"unreachable", std::make_exception_ptr(std::runtime_error("no route")), false}}) {
    const int before = reads();
    forget_session_key_if_refused(c.failure);
    session_key();
    EXPECT_EQ(reads() - before, c.forgotten ? 1 : 0) << c.name;
  }
}

// No key is never kept: one added meanwhile (in Terminal, by `security`) is read by the next turn.
TEST_F(SessionKey, NoKeyIsReadAgainAtEachTurn) {
  fake->answer(core::Op::load_api_key, std::string());
  keep_session_key();
  EXPECT_EQ(session_key(), "");
  fake->answer(core::Op::load_api_key, std::string("sk-added"));
  EXPECT_EQ(session_key(), "sk-added");
  EXPECT_EQ(session_key(), "sk-added");
  EXPECT_EQ(reads(), 3);
}

// A process whose launch kept no key (a test, a tool) reads it at each use, as before.
TEST_F(SessionKey, WithoutTheLaunchEachUseReadsTheKey) {
  EXPECT_EQ(session_key(), "sk-first");
  EXPECT_EQ(session_key(), "sk-first");
  EXPECT_EQ(reads(), 2);
}

}  // namespace
}  // namespace agent
