#include "platform/kit/rtf.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/process.h"
#include "base/text.h"
#include "platform/kit/html_reader.h"
#include "platform/kit/test_attributed_string.h"

namespace platform {
namespace {

std::string run(std::vector<std::string> argv, std::string_view input = {}) {
  auto result = base::run_process({argv}, input, 60);
  EXPECT_TRUE(result.ok()) << argv[0] << ": " << result.err;
  return result.out;
}

// A document that another program wrote reads back with its styles.
TEST(Rtf, ReadsWhatPandocWrites) {
  std::string rtf = run({"pandoc", "-f", "markdown", "-t", "rtf", "-s"},
                        "# Title\n\nSome **bold** and *italic* text with a "
                        "[link](https://example.com/a?b=1).\n\n- one\n- two\n\n"
                        "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n");
  auto s = rtf::read(rtf);
  EXPECT_EQ(s.string(),
            "Title\nSome bold and italic text with a link.\n\u2022\tone\n\u2022\ttwo\n"
            "\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD\n");
  EXPECT_EQ(attributes_of(s, "Title").font, (Font{18, "bold", "Helvetica"}));
  EXPECT_EQ(attributes_of(s, "Some").font, (Font{12, "regular", "Helvetica"}));
  EXPECT_TRUE(attributes_of(s, "bold").font->bold());
  EXPECT_TRUE(attributes_of(s, "italic").font->italic);
  EXPECT_EQ(attributes_of(s, "link").link, "https://example.com/a?b=1");
  EXPECT_EQ(attributes_of(s, "link").underline, 1);
  EXPECT_EQ(attributes_of(s, " text").link, "");
  auto item = s.paragraph_style_at(index_of(s, "one"));
  EXPECT_EQ(item.head_indent, 18);
  EXPECT_EQ(item.first_line_head_indent, 0);
  EXPECT_EQ(s.paragraph_style_at(index_of(s, "Title")).paragraph_spacing, 9);
}

AttributedString sample() {
  AttributedString s;
  TextAttributes body;
  body.font = Font{13, "regular", ""};
  ParagraphStyle plain;
  plain.paragraph_spacing = 6;
  plain.alignment = TextAlignment::Left;
  body.paragraph_style = plain;
  s.append(std::string_view("Plain {braces} \\ and "), body);
  TextAttributes strong = body;
  strong.font->weight = "bold";
  strong.foreground = Color{1, 0, 0, 1};
  s.append(std::string_view("red bold"), strong);
  TextAttributes link = body;
  link.link = "https://example.com/q?a={b}";
  link.underline = 1;
  s.append(std::string_view(" site"), link);
  s.append(std::string_view("\ttab\u2028line\n"), body);

  TextAttributes hebrew = body;
  ParagraphStyle rtl;
  rtl.base_writing_direction = WritingDirection::RightToLeft;
  rtl.alignment = TextAlignment::Right;
  rtl.paragraph_spacing_before = 12;
  hebrew.paragraph_style = rtl;
  hebrew.font->italic = true;
  hebrew.background = Color{0, 0, 1, 1};
  s.append(std::string_view("\u05E9\u05DC\u05D5\u05DD \U0001F600 \u201Cq\u201D\n"), hebrew);

  TextAttributes item = body;
  ParagraphStyle list;
  list.text_lists = {TextList{"{decimal}", 3}};
  list.head_indent = 36;
  list.tab_stops = {{11}, {36}};
  item.paragraph_style = list;
  s.append(std::string_view("\t3\tthird\n"), item);
  TextAttributes code = body;
  code.font = Font{12, "regular", "", false, true};
  s.append(std::string_view("mono"), code);
  return s;
}

TEST(Rtf, WrittenTextReadsBackTheSame) {
  AttributedString original = sample();
  std::string rtf = rtf::write(original);
  auto back = rtf::read(rtf);
  ASSERT_EQ(back.string(), original.string()) << rtf;
  for (std::string_view at : {"Plain", "red", "site", "tab", "\u05E9", "\U0001F600", "third", "mono"}) {
    const auto& want = attributes_of(original, at);
    const auto& got = attributes_of(back, at);
    EXPECT_EQ(got.font, want.font) << at;
    EXPECT_EQ(got.foreground, want.foreground) << at;
    EXPECT_EQ(got.background, want.background) << at;
    EXPECT_EQ(got.link, want.link) << at;
    EXPECT_EQ(got.underline, want.underline) << at;
  }
  for (std::string_view at : {"Plain", "\u05E9", "third"}) {
    ParagraphStyle want = original.paragraph_style_at(index_of(original, at));
    ParagraphStyle got = back.paragraph_style_at(index_of(back, at));
    EXPECT_EQ(got.alignment, want.alignment) << at;
    EXPECT_EQ(got.base_writing_direction == WritingDirection::RightToLeft,
              want.base_writing_direction == WritingDirection::RightToLeft) << at;
    EXPECT_EQ(got.paragraph_spacing, want.paragraph_spacing) << at;
    EXPECT_EQ(got.paragraph_spacing_before, want.paragraph_spacing_before) << at;
    EXPECT_EQ(got.head_indent, want.head_indent) << at;
    EXPECT_EQ(got.tab_stops, want.tab_stops) << at;
    EXPECT_EQ(got.text_lists, want.text_lists) << at;
  }
}

// Another reader of RTF sees the same words, Hebrew included. unrtf shows a link's address in
// place of its text, cannot join surrogate pairs and drops the letter after a curly quote, so
// the text holds none of them.
TEST(Rtf, UnrtfReadsOurText) {
  AttributedString text = sample();
  text.delete_characters({index_of(text, " site"), 5});
  text.delete_characters({index_of(text, "\U0001F600"), 2});
  text.delete_characters({index_of(text, "\u201C"), 3});
  std::string dir = std::filesystem::temp_directory_path() / "orvessa-rtf-XXXXXX";
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  std::string path = dir + "/sample.rtf";
  std::ofstream(path) << rtf::write(text);
  std::string html = run({"unrtf", "--html", path});
  std::filesystem::remove_all(dir);
  std::string seen = html::read(html).string();
  // unrtf's page puts a comment of its own first.
  auto from = seen.find("Plain");
  ASSERT_NE(from, std::string::npos) << seen;
  EXPECT_EQ(base::text::split_ws(seen.substr(from)), base::text::split_ws(text.string()));
}

TEST(Rtf, CharactersByCodePageAndUnicode) {
  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
  } cases[] = {
      {"windows-1255", R"({\rtf1\ansi\ansicpg1255 \'f9\'ec\'e5\'ed})", "\u05E9\u05DC\u05D5\u05DD"},
      {"windows-1252", R"({\rtf1\ansi\ansicpg1252 \'93q\'94 caf\'e9})", "\u201Cq\u201D caf\u00E9"},
      {"font charset", R"({\rtf1\ansi{\fonttbl{\f1\fcharset177 David;}}\f1 \'e0})", "\u05D0"},
      {"unicode with two fallbacks", R"({\rtf1\uc2\u1488\'3f\'3fx})", "\u05D0x"},
      {"fallback skip ends with the group", R"({\rtf1{\uc3\u1488 a}b})", "\u05D0b"},
      {"negative unicode", R"({\rtf1\uc0\u-4064 })", "\uF020"},
      {"surrogate pair", R"({\rtf1\uc0\u-10179 \u-8704 })", "\U0001F600"},
      {"symbols", R"({\rtf1 a\~b\_c\-d\{\}\\\emdash\bullet})", "a\u00A0b\u2011cd{}\\\u2014\u2022"},
      {"line and tab", "{\\rtf1 a\\line b\\tab c\\\nd}", "a\u2028b\tc\nd"},
      {"destinations skipped",
       R"({\rtf1{\info{\title T}}{\*\unknown x}{\stylesheet{\s0 Normal;}}{\pict\pngblip 89}text})",
       "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(rtf::read(c.rtf).string(), c.text) << c.name;
}

TEST(Rtf, ListsAsThePlatformWritesThem) {
  auto s = rtf::read(
      "{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n"
      "{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n"
      "{\\colortbl;\\red255\\green255\\blue255;}\n"
      "{\\*\\listtable{\\list\\listtemplateid1\\listhybrid{\\listlevel\\levelnfc0\\levelnfcn0"
      "\\leveljc0\\leveljcn0\\levelfollow0\\levelstartat1\\levelspace360\\levelindent0"
      "{\\*\\levelmarker \\{decimal\\}.}{\\leveltext\\leveltemplateid1\\'02\\'00.;}"
      "{\\levelnumbers\\'01;}\\fi-360\\li720\\lin720 }{\\listname ;}\\listid1}}\n"
      "{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}}\n"
      "\\pard\\tx220\\tx720\\li720\\fi-720\\pardirnatural\\partightenfactor0\n"
      "\\ls1\\ilvl0\\f0\\fs24 \\cf0 {\\listtext\t1.\t}first\\\n"
      "{\\listtext\t2.\t}second\\\n"
      "\\pard\\pardirnatural\\rtlpar after}");
  EXPECT_EQ(s.string(), "\t1.\tfirst\n\t2.\tsecond\nafter");
  auto item = s.paragraph_style_at(index_of(s, "second"));
  ASSERT_EQ(item.text_lists.size(), 1u);
  EXPECT_EQ(item.text_lists[0].marker_format, "{decimal}.");
  EXPECT_EQ(item.tab_stops, (std::vector<TextTab>{{11}, {36}}));
  EXPECT_EQ(s.paragraph_style_at(index_of(s, "after")).base_writing_direction,
            WritingDirection::RightToLeft);
  EXPECT_TRUE(s.paragraph_style_at(index_of(s, "after")).text_lists.empty());
}

// Any application's clipboard data arrives here: the reader gives what it could read.
TEST(Rtf, HostileAndTruncatedDocuments) {
  std::string deep = "{\\rtf1 a";
  for (int i = 0; i < 200000; ++i) deep += "{\\b ";
  deep += "b";
  for (int i = 0; i < 200000; ++i) deep += "}";
  deep += "c}";
  EXPECT_EQ(rtf::read(deep).string(), "abc");

  struct Case {
    const char* name;
    std::string rtf;
    std::string text;
  } cases[] = {
      {"cut in a control word", "{\\rtf1 text\\pa", "text"},
      {"cut in a hex byte", "{\\rtf1 x\\'f", "x"},
      {"stray closing braces", "}}{\\rtf1 a}}}b", "ab"},
      {"huge numbers", "{\\rtf1\\fs99999999999999999999\\uc999999999\\u99999999999 z}", ""},
      {"long control word", "{\\rtf1\\" + std::string(100000, 'a') + " ok}", "ok"},
      {"unterminated field", "{\\rtf1{\\field{\\*\\fldinst{HYPERLINK \"x", ""},
      {"bad colour table", "{\\rtf1{\\colortbl\\red999;;}\\cf7 t}", "t"},
      {"not rtf at all", "plain words", "plain words"},
      {"empty", "", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(rtf::read(c.rtf).string(), c.text) << c.name;
  EXPECT_EQ(rtf::read("{\\rtf1\\fs99999999 t}").attributes_at(0).font->size, 1000);
}

}  // namespace
}  // namespace platform
