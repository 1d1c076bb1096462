#include "mac/api_key.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <thread>

#include "base/files.h"
#include "core/application.h"
#include "mac/backend.h"
#include "platform/security/keychain.h"
#include "platform/system/account.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/fixtures/temp_home.h"

namespace mac {
namespace {

namespace keychain = platform::keychain;

// The key in the keychain of a fresh simulated Mac, through the real `security` stand-in. The
// store is the file unless the keyring wrapper chose a real Secret Service for the run.
class ApiKey : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    const char* chosen = std::getenv("KELBRIN_KEYCHAIN");
    secret_service = chosen != nullptr && std::string_view(chosen) == "secret-service";
    if (!secret_service) setenv("KELBRIN_KEYCHAIN", "file", 1);
    keychain::remove(std::string(KEYCHAIN_SERVICE));
  }
  void TearDown() override {
    keychain::remove(std::string(KEYCHAIN_SERVICE));
    if (!secret_service) unsetenv("KELBRIN_KEYCHAIN");
  }

  // Every argument any stand-in program was started with.
  std::vector<std::string> all_arguments() {
    std::vector<std::string> all;
    for (const auto& argv : platform::sim::program_runs())
      all.insert(all.end(), argv.begin(), argv.end());
    return all;
  }

  bool secret_service = false;
};

TEST_F(ApiKey, SavedKeysLoadTrimmedAndNeverReachACommandLine) {
  EXPECT_EQ(load_api_key(), "");  // no item

  save_api_key("sk-first-key");
  EXPECT_EQ(load_api_key(), "sk-first-key");
  auto item = keychain::find(std::string(KEYCHAIN_SERVICE));
  ASSERT_TRUE(item);
  EXPECT_EQ(item->account, platform::user_name());

  save_api_key("  sk-second-key \n");  // kept as typed, read back trimmed
  EXPECT_EQ(keychain::find(std::string(KEYCHAIN_SERVICE))->password, "  sk-second-key \n");
  EXPECT_EQ(load_api_key(), "sk-second-key");

  for (const auto& arg : all_arguments()) {
    EXPECT_EQ(arg.find("sk-first-key"), std::string::npos) << arg;
    EXPECT_EQ(arg.find("sk-second-key"), std::string::npos) << arg;
  }
}

// An item another account left (an older login name) is deleted with the first save; an empty
// save deletes and adds nothing.
TEST_F(ApiKey, SavingReplacesTheItemAndAnEmptyKeyOnlyDeletes) {
  ASSERT_EQ(keychain::add({std::string(KEYCHAIN_SERVICE), "someone-else", "sk-old"}),
            keychain::Status::success);
  EXPECT_EQ(load_api_key(), "sk-old");  // the first item of the service, whatever its account
  save_api_key("sk-new");
  EXPECT_EQ(keychain::find(std::string(KEYCHAIN_SERVICE), std::string("someone-else")),
            std::nullopt);
  EXPECT_EQ(load_api_key(), "sk-new");

  save_api_key("");
  EXPECT_EQ(load_api_key(), "");
  EXPECT_EQ(keychain::find(std::string(KEYCHAIN_SERVICE)), std::nullopt);
  auto runs = platform::sim::program_runs("security");
  ASSERT_GE(runs.size(), 2u);
  EXPECT_EQ(runs[runs.size() - 2],
            (std::vector<std::string>{"delete-generic-password", "-s", "Kelbrin API key"}));
}

TEST_F(ApiKey, ThreadsLoadingAtOnceEachGetTheKey) {
  save_api_key("sk-shared");
  std::vector<std::string> loaded(8);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < loaded.size(); ++i)
    threads.emplace_back([&, i] { loaded[i] = load_api_key(); });
  for (auto& t : threads) t.join();
  EXPECT_EQ(loaded, std::vector<std::string>(8, "sk-shared"));
}

// A `security` that fails or cannot start gives no key, and the back end hands the core the
// same answers.
TEST_F(ApiKey, AFailingProgramGivesNoKey) {
  save_api_key("sk-present");
  EXPECT_EQ(load_backend()->application().load_api_key(), "sk-present");
  base::files::make_private_dir(platform::sim_dir());
  for (const char* program : {"/bin/false", "/nonexistent/security"}) {
    base::files::write_atomic(platform::sim_dir() / "programs.json",
                              std::string(R"({"/usr/bin/security": ")") + program + "\"}");
    EXPECT_EQ(load_api_key(), "") << program;
    EXPECT_EQ(load_backend()->application().load_api_key(), "") << program;
  }
}

}  // namespace
}  // namespace mac
