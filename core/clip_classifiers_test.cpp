#include "core/clip_classifiers.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(ClipKindTest, PictureLinkOrText) {
  EXPECT_EQ(clip_kind({{"image", "images/1.png"}, {"text", "https://x.com"}}), "image");
  EXPECT_EQ(clip_kind({{"text", "  https://x.com/a?b=1 \n"}}), "link");
  EXPECT_EQ(clip_kind({{"text", "www.example.co.il"}}), "link");
  EXPECT_EQ(clip_kind({{"text", "see https://x.com"}}), "text");
  EXPECT_EQ(clip_kind({{"text", "ftp://x.com"}}), "text");
  EXPECT_EQ(clip_kind({{"text", "שלום עולם"}}), "text");
  EXPECT_EQ(clip_kind({{"image", ""}, {"text", "x"}}), "text");
  EXPECT_EQ(clip_kind(base::Json::object()), "text");
}

TEST(TrackingNumberTest, WholeTextIsAParcelNumber) {
  EXPECT_TRUE(tracking_number("RR123456785IL"));
  EXPECT_TRUE(tracking_number("  RR123456785IL\n"));
  EXPECT_TRUE(tracking_number("1Z999AA10123456784"));
  EXPECT_FALSE(tracking_number("rr123456785il"));
  EXPECT_FALSE(tracking_number("RR123456785IL please"));
  EXPECT_FALSE(tracking_number("מספר RR123456785IL"));
  EXPECT_FALSE(tracking_number(""));
}

struct Phone {
  const char* name;
  const char* written;
  const char* digits;
};

class WhatsappNumberTest : public testing::TestWithParam<Phone> {};

TEST_P(WhatsappNumberTest, Digits) { EXPECT_EQ(whatsapp_number(GetParam().written), GetParam().digits); }

INSTANTIATE_TEST_SUITE_P(Forms, WhatsappNumberTest,
                         testing::Values(Phone{"PlusCountryCode", " +972 54-123-4567", "972541234567"},
                                         Phone{"LocalIsraeli", "054-1234567", "972541234567"},
                                         Phone{"DoubleZero", "00 44 20 7946 0958", "442079460958"},
                                         Phone{"AsItIs", "1 (555) 010-9999", "15550109999"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(HexRgbTest, Colours) {
  EXPECT_EQ(hex_rgb("#1e90ff"), "rgb(30, 144, 255)");
  EXPECT_EQ(hex_rgb("fff"), "rgb(255, 255, 255)");
  EXPECT_EQ(hex_rgb("#123"), "rgb(17, 34, 51)");
  EXPECT_EQ(hex_rgb(" #ABCDEF\n"), "rgb(171, 205, 239)");
  EXPECT_EQ(hex_rgb("123"), std::nullopt);
  EXPECT_EQ(hex_rgb("123456"), std::nullopt);
  EXPECT_EQ(hex_rgb("#12345"), std::nullopt);
  EXPECT_EQ(hex_rgb("ggg"), std::nullopt);
  EXPECT_EQ(hex_rgb("#fff;"), std::nullopt);
  EXPECT_EQ(hex_rgb(""), std::nullopt);
}

struct Message {
  const char* name;
  const char* text;
  std::optional<std::string> code;
};

class SignInCodeTest : public testing::TestWithParam<Message> {};

TEST_P(SignInCodeTest, Finds) { EXPECT_EQ(sign_in_code(GetParam().text), GetParam().code); }

INSTANTIATE_TEST_SUITE_P(
    Messages, SignInCodeTest,
    testing::Values(Message{"Plain", "Your code is 482913", "482913"},
                    Message{"YearAfterCodeWord", "Your code expires in 2026", "2026"},
                    Message{"NoCodeWord", "The meeting is at 10:30", std::nullopt},
                    Message{"Decimal", "code 1234.50", std::nullopt},
                    Message{"Hyphenated", "code 482-913", "482913"},
                    Message{"Spaced", "Your OTP: 482 913.", "482913"},
                    Message{"SkipsTimeAndDate", "Verification at 12:30 on 16/12/2026: 55120", "55120"},
                    Message{"Amount", "Password reset fee $1234", std::nullopt},
                    Message{"Percentage", "code for 5000% off", std::nullopt},
                    Message{"LongNumber", "code 123456789", std::nullopt},
                    Message{"Hebrew", "קוד האימות שלך הוא 739201", "739201"},
                    Message{"HebrewPassword", "הסיסמה החד פעמית: 5521", "5521"},
                    Message{"HebrewNoCodeWord", "הפגישה ב-10:30 בחדר 4021", std::nullopt},
                    Message{"Shekels", "אימות תשלום ₪2500", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace core
