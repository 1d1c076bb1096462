#include "base/json.h"
#include "base/json_string.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace base {
namespace {

// Expected texts were produced once by the dynamic language's json.dumps with the same options.
const char* const kMixed =
    R"({"b": [1, 2.5, "x/y"], "a": {}, "c": [], "é": "שלום 😀", "d": null, "t": true})";
const char* const kNested = R"({"a": [1, {"b": []}], "c": {"d": {}}})";

struct DumpCase {
  const char* name;
  const char* input;
  DumpOptions options;
  std::string expected;
};

DumpOptions opts(int indent, bool compact, bool ensure_ascii, bool sort_keys,
                 bool escape_slash = false) {
  return DumpOptions{indent, compact, ensure_ascii, sort_keys, escape_slash};
}

class DumpVariants : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpVariants, MatchesReferenceText) {
  const DumpCase& c = GetParam();
  EXPECT_EQ(dump(parse_json(c.input), c.options), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Json, DumpVariants,
    ::testing::Values(
        DumpCase{"Default", kMixed, {},
                 R"({"b": [1, 2.5, "x/y"], "a": {}, "c": [], "\u00e9": "\u05e9\u05dc\u05d5\u05dd \ud83d\ude00", "d": null, "t": true})"},
        DumpCase{"Compact", kMixed, opts(-1, true, true, false),
                 R"({"b":[1,2.5,"x/y"],"a":{},"c":[],"\u00e9":"\u05e9\u05dc\u05d5\u05dd \ud83d\ude00","d":null,"t":true})"},
        DumpCase{"Indent2", kMixed, opts(2, false, true, false),
                 "{\n  \"b\": [\n    1,\n    2.5,\n    \"x/y\"\n  ],\n  \"a\": {},\n  \"c\": [],\n"
                 "  \"\\u00e9\": \"\\u05e9\\u05dc\\u05d5\\u05dd \\ud83d\\ude00\",\n  \"d\": null,\n"
                 "  \"t\": true\n}"},
        DumpCase{"Indent1KeepUnicode", kMixed, opts(1, false, false, false),
                 "{\n \"b\": [\n  1,\n  2.5,\n  \"x/y\"\n ],\n \"a\": {},\n \"c\": [],\n"
                 " \"é\": \"שלום 😀\",\n \"d\": null,\n \"t\": true\n}"},
        DumpCase{"SortKeys", kMixed, opts(-1, false, true, true),
                 R"({"a": {}, "b": [1, 2.5, "x/y"], "c": [], "d": null, "t": true, "\u00e9": "\u05e9\u05dc\u05d5\u05dd \ud83d\ude00"})"},
        DumpCase{"Indent2SortedKeepUnicode", kMixed, opts(2, false, false, true),
                 "{\n  \"a\": {},\n  \"b\": [\n    1,\n    2.5,\n    \"x/y\"\n  ],\n  \"c\": [],\n"
                 "  \"d\": null,\n  \"t\": true,\n  \"é\": \"שלום 😀\"\n}"},
        DumpCase{"Indent0", kMixed, opts(0, false, true, false),
                 "{\n\"b\": [\n1,\n2.5,\n\"x/y\"\n],\n\"a\": {},\n\"c\": [],\n"
                 "\"\\u00e9\": \"\\u05e9\\u05dc\\u05d5\\u05dd \\ud83d\\ude00\",\n\"d\": null,\n"
                 "\"t\": true\n}"},
        DumpCase{"Indent2Compact", kMixed, opts(2, true, true, false),
                 "{\n  \"b\":[\n    1,\n    2.5,\n    \"x/y\"\n  ],\n  \"a\":{},\n  \"c\":[],\n"
                 "  \"\\u00e9\":\"\\u05e9\\u05dc\\u05d5\\u05dd \\ud83d\\ude00\",\n  \"d\":null,\n"
                 "  \"t\":true\n}"},
        DumpCase{"EscapeSlash", R"({"u": "https://a/b"})", opts(-1, true, false, false, true),
                 R"({"u":"https:\/\/a\/b"})"},
        DumpCase{"NestedIndent", kNested, opts(2, false, true, false),
                 "{\n  \"a\": [\n    1,\n    {\n      \"b\": []\n    }\n  ],\n  \"c\": {\n"
                 "    \"d\": {}\n  }\n}"},
        DumpCase{"SortKeysByCodePoint", R"({"z": 1, "é": 2, "B": 3, "a": 4, "😀": 5})",
                 opts(-1, false, true, true),
                 R"({"B": 3, "a": 4, "z": 1, "\u00e9": 2, "\ud83d\ude00": 5})"},
        DumpCase{"Integers",
                 "[0, -1, 9223372036854775807, 18446744073709551615, -9223372036854775808]", {},
                 "[0, -1, 9223372036854775807, 18446744073709551615, -9223372036854775808]"},
        DumpCase{"EmptyTopLevel", "[]", opts(2, false, true, false), "[]"}),
    [](const ::testing::TestParamInfo<DumpCase>& info) { return std::string(info.param.name); });

struct FloatCase {
  const char* name;
  double value;
  const char* expected;
};

class FloatRepr : public ::testing::TestWithParam<FloatCase> {};

TEST_P(FloatRepr, ShortestRoundTrip) {
  const FloatCase& c = GetParam();
  std::string text = dump(Json(c.value));
  EXPECT_EQ(text, c.expected);
  if (std::isfinite(c.value)) {
    double back = std::strtod(text.c_str(), nullptr);  // stod rejects denormals
    EXPECT_EQ(back, c.value);
    EXPECT_EQ(std::signbit(back), std::signbit(c.value));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Json, FloatRepr,
    ::testing::Values(FloatCase{"One", 1.0, "1.0"}, FloatCase{"Hundred", 100.0, "100.0"},
                      FloatCase{"E15Plain", 1e15, "1000000000000000.0"},
                      FloatCase{"E16Exponent", 1e16, "1e+16"}, FloatCase{"E22", 1e22, "1e+22"},
                      FloatCase{"SmallPlain", 0.0001, "0.0001"},
                      FloatCase{"SmallExponent", 1e-05, "1e-05"},
                      FloatCase{"NegSmall", -1.25e-7, "-1.25e-07"},
                      FloatCase{"Tenth", 0.1, "0.1"},
                      FloatCase{"SumOfTenths", 0.1 + 0.2, "0.30000000000000004"},
                      FloatCase{"Fraction", 12345.678, "12345.678"},
                      FloatCase{"NegZero", -0.0, "-0.0"}, FloatCase{"Zero", 0.0, "0.0"},
                      FloatCase{"BigMantissa", 123456789012345678.0, "1.2345678901234568e+17"},
                      FloatCase{"Huge", 1.5e300, "1.5e+300"},
                      FloatCase{"Max", std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
                      FloatCase{"Denormal", 5e-324, "5e-324"},
                      FloatCase{"NaN", std::numeric_limits<double>::quiet_NaN(), "NaN"},
                      FloatCase{"Inf", std::numeric_limits<double>::infinity(), "Infinity"},
                      FloatCase{"NegInf", -std::numeric_limits<double>::infinity(), "-Infinity"}),
    [](const ::testing::TestParamInfo<FloatCase>& info) { return std::string(info.param.name); });

TEST(JsonStrings, ControlCharactersAndDel) {
  Json s = std::string("\x00\x1f\x7f\"\\\n\r\t\b\f/", 11);
  EXPECT_EQ(dump(s), R"("\u0000\u001f\u007f\"\\\n\r\t\b\f/")");
  EXPECT_EQ(dump(s, opts(-1, false, false, false)), "\"\\u0000\\u001f\x7f\\\"\\\\\\n\\r\\t\\b\\f/\"");
}

TEST(JsonStrings, InvalidUtf8IsReplacedNotThrown) {
  Json s = std::string("a\xff" "b\xe2\x82x");
  EXPECT_EQ(dump(s), R"("a\ufffdb\ufffdx")");
  EXPECT_EQ(dump(s, opts(-1, false, false, false)), "\"a\xEF\xBF\xBD" "b\xEF\xBF\xBDx\"");
  Json keyed = Json::object();
  keyed[std::string("k\xc3")] = 1;
  EXPECT_EQ(dump(keyed, opts(-1, true, true, false)), R"({"k\ufffd":1})");
}

TEST(JsonStrings, CodePointsWithLoneSurrogatesKeepThem) {
  EXPECT_EQ(ascii_json_string(U"raw\xDCFF \u05E9\U0001F600\x7F\"/"),
            R"("raw\udcff \u05e9\ud83d\ude00\u007f\"/")");
}

TEST(JsonParse, KeepsOrderAndReportsErrors) {
  Json v = parse_json(R"({"z": 1, "a": [true, null], "m": 1.5})");
  EXPECT_EQ(dump(v), R"({"z": 1, "a": [true, null], "m": 1.5})");
  EXPECT_THROW(parse_json("{"), nlohmann::json::exception);
  EXPECT_FALSE(try_parse_json("").has_value());
  EXPECT_FALSE(try_parse_json("{\"a\": }").has_value());
  EXPECT_FALSE(try_parse_json("\"\xff\"").has_value());
  auto ok = try_parse_json(" [1, 2] ");
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(dump(*ok, opts(-1, true, true, false)), "[1,2]");
}

TEST(JsonDump, RoundTripsThroughParse) {
  Json v = parse_json(kMixed);
  for (const DumpOptions& o : {DumpOptions{}, opts(2, false, false, true), opts(-1, true, true, false, true)}) {
    Json back = parse_json(dump(v, o));
    EXPECT_EQ(back.size(), v.size());
    EXPECT_EQ(back["é"], v["é"]);
    EXPECT_EQ(back["b"], v["b"]);
  }
}

std::string nested(int depth, std::string_view inner = "1") {
  std::string text;
  for (int i = 0; i < depth; ++i) text += i % 2 ? "{\"k\": " : "[";
  text += inner;
  for (int i = depth - 1; i >= 0; --i) text += i % 2 ? "}" : "]";
  return text;
}

// Text nested beyond the bound is refused as malformed before any recursive walk sees it;
// brackets inside strings are no nesting.
TEST(JsonDepth, TooDeepTextIsMalformedNotACrash) {
  EXPECT_TRUE(try_parse_json(nested(MAX_JSON_DEPTH)));
  EXPECT_EQ(dump(parse_json(nested(MAX_JSON_DEPTH))), nested(MAX_JSON_DEPTH));
  for (int depth : {MAX_JSON_DEPTH + 1, 100'000}) {
    EXPECT_EQ(try_parse_json(nested(depth)), std::nullopt) << depth;
    EXPECT_THROW(parse_json(nested(depth)), Json::parse_error) << depth;
  }
  EXPECT_EQ(try_parse_json(std::string(100'000, '[')), std::nullopt);
  const std::string in_strings = "[\"" + std::string(1000, '[') + "\\\"{\"]";
  EXPECT_EQ(parse_json(in_strings).at(0).get<std::string>().size(), 1002u);
}

TEST(JsonDepth, ValuesBuiltTooDeepAreRefusedByDumpAndCheck) {
  Json deep = 1;
  for (int i = 0; i < 100'000; ++i) deep = Json::array({std::move(deep)});
  EXPECT_FALSE(within_depth(deep));
  EXPECT_THROW(dump(deep), std::invalid_argument);
  EXPECT_TRUE(within_depth(parse_json(nested(MAX_JSON_DEPTH))));
  EXPECT_FALSE(within_depth(Json::array({parse_json(nested(MAX_JSON_DEPTH))})));
}

}  // namespace
}  // namespace base
