#include "platform/security/keychain.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <set>
#include <thread>

#include "base/files.h"
#include "base/process.h"
#include "platform/system/system_programs.h"
#include "platform/system/test_sim_dir.h"

namespace platform::keychain {
namespace {

enum class Store { file, secret_service };

// The store chosen when the process started: the Secret Service only under the keyring
// wrapper, which starts a session bus and a keyring of its own and says so. Noted before any
// test chooses its own.
const std::string& started_choice() {
  static const std::string choice = [] {
    const char* chosen = std::getenv("KELBRIN_KEYCHAIN");
    return std::string(chosen ? chosen : "");
  }();
  return choice;
}

void choose_store(const char* choice) {
  started_choice();
  setenv("KELBRIN_KEYCHAIN", choice, 1);
}

void restore_store_choice() {
  if (started_choice().empty())
    unsetenv("KELBRIN_KEYCHAIN");
  else
    setenv("KELBRIN_KEYCHAIN", started_choice().c_str(), 1);
}

class Keychain : public SimDirTest, public ::testing::WithParamInterface<Store> {
 protected:
  void SetUp() override {
    if (GetParam() == Store::secret_service && started_choice() != "secret-service")
      GTEST_SKIP() << "run against a real keyring by the platform_keychain_secret_service test";
    SimDirTest::SetUp();
    choose_store(GetParam() == Store::file ? "file" : "secret-service");
    // One keyring serves every test of the run: each test keeps to services of its own.
    service = std::string("Kelbrin test ") +
              ::testing::UnitTest::GetInstance()->current_test_info()->name();
  }
  void TearDown() override {
    if (IsSkipped()) return;
    remove(service);
    remove(service + " other");
    restore_store_choice();
    SimDirTest::TearDown();
  }

  base::ProcessResult security(std::vector<std::string> args, std::string_view input = {}) {
    base::ProcessOptions options;
    options.argv = {program_path("/usr/bin/security")};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return base::run_process(options, input, 30);
  }

  std::string service;
};

TEST_P(Keychain, ItemsAreAddedFoundUpdatedAndRemovedByServiceAndAccount) {
  EXPECT_EQ(find(service), std::nullopt);
  EXPECT_EQ(update(service, "dana", "x"), Status::not_found);
  EXPECT_EQ(remove(service), Status::not_found);

  EXPECT_EQ(add({service, "dana", "sk-first"}), Status::success);
  EXPECT_EQ(add({service, "dana", "sk-again"}), Status::duplicate);
  EXPECT_EQ(add({service, "omer", "sk-omer"}), Status::success);
  EXPECT_EQ(add({service + " other", "dana", "elsewhere"}), Status::success);

  EXPECT_EQ(find(service, std::string("omer")),
            (GenericPassword{service, "omer", "sk-omer"}));
  EXPECT_EQ(find(service, std::string("noa")), std::nullopt);
  // Without an account: the first item of the service, whichever account it has.
  auto any = find(service);
  ASSERT_TRUE(any);
  EXPECT_EQ(any->service, service);
  EXPECT_TRUE(any->account == "dana" || any->account == "omer") << any->account;

  EXPECT_EQ(update(service, "dana", "sk-new \"quoted\" שלום"), Status::success);
  EXPECT_EQ(find(service, std::string("dana"))->password, "sk-new \"quoted\" שלום");

  EXPECT_EQ(remove(service, std::string("dana")), Status::success);
  EXPECT_EQ(find(service, std::string("dana")), std::nullopt);
  EXPECT_EQ(remove(service), Status::success);  // every remaining item of the service
  EXPECT_EQ(find(service), std::nullopt);
  EXPECT_EQ(find(service + " other")->password, "elsewhere");
}

// Many threads of one process, and two processes, change the one store at once: no item
// is lost.
TEST_P(Keychain, WritersAtOnceLoseNothing) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i)
    threads.emplace_back([&, i] {
      EXPECT_EQ(add({service, "account " + std::to_string(i), "secret " + std::to_string(i)}),
                Status::success);
    });
  auto by_program = security({"add-generic-password", "-s", service, "-a", "program", "-w"},
                             "from the program\n");
  for (auto& t : threads) t.join();
  EXPECT_EQ(by_program.exit_code, 0) << by_program.err;
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(find(service, "account " + std::to_string(i))->password,
              "secret " + std::to_string(i));
  EXPECT_EQ(find(service, std::string("program"))->password, "from the program");
}

TEST_P(Keychain, TheSecurityProgramSharesTheStoreAndTakesPasswordsOnlyOnStandardInput) {
  auto missing = security({"find-generic-password", "-s", service, "-w"});
  EXPECT_EQ(missing.exit_code, 44);
  EXPECT_EQ(missing.out, "");
  EXPECT_NE(missing.err.find("could not be found"), std::string::npos);

  auto refused = security({"add-generic-password", "-s", service, "-a", "dana", "-w", "sk-argv"});
  EXPECT_EQ(refused.exit_code, 2);
  EXPECT_EQ(find(service), std::nullopt);

  EXPECT_EQ(security({"add-generic-password", "-s", service, "-a", "dana", "-w"}, "sk-stdin\n")
                .exit_code,
            0);
  EXPECT_EQ(find(service, std::string("dana"))->password, "sk-stdin");
  EXPECT_EQ(security({"add-generic-password", "-s", service, "-a", "dana", "-w"}, "sk-2\n")
                .exit_code,
            45);
  EXPECT_EQ(
      security({"add-generic-password", "-U", "-s", service, "-a", "dana", "-w"}, "sk-3\n")
          .exit_code,
      0);

  ASSERT_EQ(add({service, "omer", "sk-omer"}), Status::success);
  auto found = security({"find-generic-password", "-s", service, "-a", "omer", "-w"});
  EXPECT_EQ(found.exit_code, 0);
  EXPECT_EQ(found.out, "sk-omer\n");
  auto listed = security({"find-generic-password", "-s", service, "-a", "dana"});
  EXPECT_NE(listed.out.find("\"acct\"<blob>=\"dana\""), std::string::npos) << listed.out;
  EXPECT_EQ(listed.out.find("sk-3"), std::string::npos);

  // Deleting by service alone takes one item, the first found.
  auto deleted = security({"delete-generic-password", "-s", service});
  EXPECT_EQ(deleted.exit_code, 0);
  EXPECT_NE(deleted.out.find("password has been deleted."), std::string::npos);
  EXPECT_TRUE(find(service).has_value());
  EXPECT_EQ(security({"delete-generic-password", "-s", service}).exit_code, 0);
  EXPECT_EQ(security({"delete-generic-password", "-s", service}).exit_code, 44);

  // What it was started with is recorded, and no password given on standard input is in it.
  auto runs = sim::program_runs("security");
  EXPECT_EQ(runs.size(), 10u);
  for (const auto& argv : runs)
    for (const auto& arg : argv) {
      EXPECT_EQ(arg.find("sk-stdin"), std::string::npos);
      EXPECT_EQ(arg.find("sk-3"), std::string::npos);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, Keychain,
                         ::testing::Values(Store::file, Store::secret_service),
                         [](const auto& info) {
                           return info.param == Store::file ? "File" : "SecretService";
                         });

// Without a Secret Service the store is a file only this user may read, in a folder only this
// user may enter.
class KeychainFile : public SimDirTest {};

TEST_F(KeychainFile, OnlyThisUserMayReadIt) {
  choose_store("file");
  std::filesystem::permissions(dir, std::filesystem::perms(0755));
  ASSERT_EQ(add({"Kelbrin API key", "dana", "sk-1"}), Status::success);
  struct stat file{}, folder{};
  ASSERT_EQ(::stat((dir / "keychain.json").c_str(), &file), 0);
  ASSERT_EQ(::stat(dir.c_str(), &folder), 0);
  EXPECT_EQ(file.st_mode & 07777, 0600u);
  EXPECT_EQ(folder.st_mode & 07777, 0700u);
  restore_store_choice();
}

}  // namespace
}  // namespace platform::keychain
