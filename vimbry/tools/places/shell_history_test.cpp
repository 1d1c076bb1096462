#include "vimbry/tools/places/shell_history.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/text.h"
#include "vimbry/state.h"
#include "vimbry/test_home.h"

namespace vimbry::places {
namespace {

class Shell : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    fetched = false;
    inHebrew = false;
  }
  void history(const char* file, std::string_view text) { base::files::write_atomic(root / file, text); }
  std::string read(std::optional<std::string> search = std::nullopt) {
    return ShellHistory().call({{std::move(search)}});
  }
};

TEST_F(Shell, ZshNewestFirstThenBashEachCommandOnce) {
  history(".zsh_history",
          ": 1718000000:0;git status\n"
          ": 1718000100:12;make test\n"
          ":  no semicolon\n"
          "\n"
          "  ls -la\t\n"
          ": 1718000200:0;echo a;echo b\n");
  history(".bash_history", "make test\nnpm run deploy\ngit status\n");
  EXPECT_EQ(read(), "- echo a;echo b\n- ls -la\n- make test\n- git status\n- npm run deploy");
  EXPECT_TRUE(fetched);
}

TEST_F(Shell, ASearchIgnoresCase) {
  history(".bash_history", "kubectl apply -f deploy.yaml\nls\n./Deploy.sh prod\n");
  EXPECT_EQ(read(" DEPLOY "), "- ./Deploy.sh prod\n- kubectl apply -f deploy.yaml");
  EXPECT_EQ(read("absent"), "No commands like that.");
  inHebrew = true;
  EXPECT_EQ(read("absent"), "לא נמצאו פקודות כאלה.");
}

TEST_F(Shell, NoHistoryFilesIsNoCommands) {
  EXPECT_EQ(read(), "No commands like that.");
  EXPECT_TRUE(fetched);
}

TEST_F(Shell, BadUtf8IsReplaced) {
  history(".zsh_history", std::string("echo caf\xC3\n: 1:0;echo \xFF\xFEok\n"));
  EXPECT_EQ(read(), "- echo \xEF\xBF\xBD\xEF\xBF\xBDok\n- echo caf\xEF\xBF\xBD");
}

TEST_F(Shell, AtMostThirtyCommandsOfAtMost300Characters) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "echo " + std::to_string(i) + " " + std::string(400, 'x') + "\n";
  history(".bash_history", text);
  std::vector<std::string> lines = base::text::split(read(), "\n");
  ASSERT_EQ(lines.size(), 30u);
  EXPECT_TRUE(lines.front().starts_with("- echo 39 "));
  EXPECT_TRUE(lines.back().starts_with("- echo 10 "));
  for (const auto& line : lines) EXPECT_EQ(base::text::grapheme_count(line), 302u);
}

TEST_F(Shell, ASecretLineIsNeverListed) {
  history(".bash_history", "ssh -p 22 dana@host\nmysql -u root -pHunter2\ngit push\n");
  EXPECT_EQ(read(), "- git push\n- ssh -p 22 dana@host");
  EXPECT_EQ(read("Hunter2"), "No commands like that.");
}

struct SecretCase {
  const char* name;
  const char* line;
  bool secret;
};

class Secret : public ::testing::TestWithParam<SecretCase> {};

TEST_P(Secret, TellsLinesThatMayHoldACredential) {
  EXPECT_EQ(ShellHistory::secret(GetParam().line), GetParam().secret) << GetParam().line;
}

INSTANTIATE_TEST_SUITE_P(
    Table, Secret,
    ::testing::Values(
        SecretCase{"PasswordOption", "mysql --password=x", true},
        SecretCase{"PassAtTheEndOfALongerWord", "export DB_PASS=1", true},
        SecretCase{"Passwd", "sudo PASSWD", true},
        SecretCase{"PassInsideAWordIsNot", "passage.txt", false},
        SecretCase{"GluedP", "mysql -u root -psecret42", true},
        SecretCase{"SshPortIsKept", "ssh -p 22 host", false},
        SecretCase{"GitPushIsKept", "git push origin main", false},
        SecretCase{"AuthorizationHeader", "curl -H 'Authorization: Bearer abc' https://x", true},
        SecretCase{"BearerAlone", "http GET x bearer", true},
        SecretCase{"UserAndPasswordInAnAddress", "git clone https://dana:hunter2@host/repo", true},
        SecretCase{"UserOnlyIsKept", "git clone https://dana@host/repo", false},
        SecretCase{"ScpIsKept", "scp a.txt dana@host:/tmp", false},
        SecretCase{"Tokenizer", "python train_tokenizer.py", true},
        SecretCase{"Secret", "kubectl get SECRETS", true},
        SecretCase{"Credentials", "cat ~/.aws/credentials", true},
        SecretCase{"ApiKey", "export OPENAI_API_KEY=x", true},
        SecretCase{"ApiHyphenKey", "tool --api-key abc", true},
        SecretCase{"PrivateKey", "openssl genrsa > privatekey.pem", true},
        SecretCase{"ApiAloneIsKept", "curl https://api.example.com/v1", false},
        SecretCase{"ModelKeyPrefix", "curl -H x:sk-proj-abc123 https://x", true},
        SecretCase{"PaymentKeyPrefix", "stripe login sk_live_51Habc", true},
        SecretCase{"PublishableKeyPrefix", "echo pk_test_9x", true},
        SecretCase{"SkInsideAWordIsKept", "brew install desk-tool", false},
        SecretCase{"SourceHostingToken", "echo ghp_16C7e42F292c6912E7710c838347Ae178B4a", true},
        SecretCase{"FineGrainedToken", "echo github_pat_11ABCDEFG", true},
        SecretCase{"OAuthToken", "gh auth login --with gho_abc", true},
        SecretCase{"ChatBotToken", "curl -d t=xoxb-123-456 slack", true},
        SecretCase{"ChatAppToken", "run xapp-1-A0", true},
        SecretCase{"ChatRefreshToken", "run xoxe.xoxp-1-abc", true},
        SecretCase{"CloudKeyId", "aws configure set aws_access_key_id AKIAIOSFODNN7EXAMPLE", true},
        SecretCase{"CloudKeyIdTooShortIsKept", "echo AKIA12345", false},
        SecretCase{"PlainCommandIsKept", "make -j8 all", false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vimbry::places
