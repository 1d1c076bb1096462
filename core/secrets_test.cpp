#include "core/secrets.h"

#include <gtest/gtest.h>

namespace core {
namespace {

struct SecretCase {
  const char* text;
  bool secret;
};

TEST(Secrets, FindsWhatMayHoldASecretAndLeavesOrdinaryTextAlone) {
  const SecretCase cases[] = {
      {"my password: hunter2", true},
      {"Passwords = abc", true},
      {"pwd:x", true},
      {"user name: dana", true},
      {"Username=dana", true},
      {"login: dana@example.com", true},
      {"PIN: 4821", true},
      {"cvv=123", true},
      {"api key: sk-123", true},
      {"API_KEY=sk-123", true},
      {"api-key: sk", true},
      {"apikey:sk", true},
      {"token = abc", true},
      {"the secret: 42", true},
      {"IBAN: IL62 0108", true},
      {"I lost my passport", true},
      {"her Social Security number", true},
      {"call 123456789 now", true},
      {"card 4580 1234 5678 9012 exp", true},
      {"card 4580-1234-5678-9012", true},
      {"card 4580123456789012", true},
      {"הסיסמה היא 1234", true},
      {"שם משתמש dana", true},
      {"צילום דרכון", true},
      {"מספר תעודת זהות", true},
      {"ת.ז 12345", true},
      {"מספר חשבון בבנק", true},
      // Not secrets: a label without its sign, a variable as the value, a word that only
      // starts like a label, numbers of other lengths.
      {"I forgot my password again", false},
      {"password=$PASSWORD", false},
      {"password: ", false},
      {"spin: fast", false},
      {"passports are blue", false},
      {"call 12345678 or 1234567890", false},
      {"order 4580 1234 5678", false},
      {"see you at 5", false},
      {"נתראה מחר", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SECRETS().contains(c.text), c.secret) << c.text;
    EXPECT_EQ(holds_secret(c.text), c.secret) << c.text;
  }
}

// The quick pass must never let through what the pattern finds: every text on which it does not
// run the pattern is one the pattern cannot match, in any case and with letters that fold onto
// the pattern's own.
TEST(Secrets, TheQuickPassAgreesWithThePattern) {
  const char* texts[] = {"PASSWORD: x",       "ToKeN=abc",         "the \u017Fecret: 42",  "\u212Aey: 1",
                         "order 12345 today", "1234 5678 9",       "123456789",            "Message number 19999, see you",
                         "user",              "call 0501234567",   "LOGIN:me",             "your Cvv=1",
                         "x sEcReT=z",        "ends with iBaN:Q",  "Pwd",                  "pa ss: no",   "\u0661\u0662\u0663\u0664\u0665\u0666\u0667\u0668\u0669", "plain words only",
                         // Labels inside a word are none; after a sign or a space they are.
                         "my_password: x",    "xpassword: y",      "1token=abc",           "(password: y)",
                         "-token=abc",        "a.pin: 12",         "\tlogin: me",          "_iban: x"};
  for (const char* text : texts) EXPECT_EQ(holds_secret(text), SECRETS().contains(text)) << text;
}

}  // namespace
}  // namespace core
