#include "platform/desktop/key_codes.h"
#include "ui/rich_copies.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <thread>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/settings.h"
#include "mac/test_desktop.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/app_driver.h"
#include "platform/kit/html_reader.h"
#include "platform/kit/rtf.h"
#include "testing/eventually.h"
#include "testing/threads.h"
#include "ui/clipboard_store.h"
#include "ui/clipboard_watcher.h"
#include "ui/paste_back.h"
#include "ui/slack_markdown.h"
#include "ui/styled_copies.h"
#include "ui/styled_paste.h"

namespace ui {
namespace {

namespace pb = platform::pasteboard;
namespace q = platform::quartz;
using base::Json;
using platform::AttributedString;
using platform::Font;
using platform::TextAttributes;

// Chromium's web custom data: a size, a count, then (type, value) string pairs.
std::string web_custom_data(const std::vector<std::pair<std::string, std::string>>& entries) {
  auto u32 = [](std::uint32_t v) {
    std::string out(4, '\0');
    for (int i = 0; i < 4; ++i) out[std::size_t(i)] = char((v >> (8 * i)) & 0xFF);
    return out;
  };
  auto string = [&](const std::string& text) {
    const std::u16string units = base::text::to_u16(text);
    std::string out = u32(std::uint32_t(units.size()));
    for (char16_t u : units) out += std::string{char(u & 0xFF), char(u >> 8)};
    while (out.size() % 4) out += '\0';
    return out;
  };
  std::string body = u32(std::uint32_t(entries.size()));
  for (const auto& [type, value] : entries) body += string(type) + string(value);
  return u32(std::uint32_t(body.size())) + body;
}

std::string slack_data(const Json& ops) {
  return web_custom_data({{"text/plain", "x"}, {"slack/texty", base::dump(Json{{"ops", ops}})}});
}

struct SlackCase {
  const char* name;
  const char* ops;
  std::optional<std::string> markdown;
};

TEST(SlackMarkdown, QuillOpsBecomeMarkdown) {
  const SlackCase cases[] = {
      {"bold with italic", R"j([{"insert": "hi", "attributes": {"bold": true, "italic": true}}])j",
       "***hi***"},
      {"strike", R"j([{"insert": "old", "attributes": {"strike": true}}])j", "~~old~~"},
      {"blank inserts keep no marks", R"j([{"insert": "a"}, {"insert": " ", "attributes": {"bold": true}}, {"insert": "b"}])j",
       "a b"},
      {"code wins over bold", R"j([{"insert": "x()", "attributes": {"code": true, "bold": true}}])j",
       "`x()`"},
      {"link and slug", R"j([{"insert": "site", "attributes": {"link": "https://a.example"}}, {"insert": " "}, {"insert": "doc", "attributes": {"slackslug": {"url": "https://b.example"}}}])j",
       "[site](https://a.example) [doc](https://b.example)"},
      {"numbering and its reset",
       R"j([{"insert": "one"}, {"insert": "\n", "attributes": {"list": "ordered"}},
           {"insert": "two"}, {"insert": "\n", "attributes": {"list": "ordered"}},
           {"insert": "dot"}, {"insert": "\n", "attributes": {"list": "bullet"}},
           {"insert": "one again"}, {"insert": "\n", "attributes": {"list": "ordered"}}])j",
       "1. one\n2. two\n- dot\n1. one again"},
      {"a plain line resets the numbering",
       R"j([{"insert": "one"}, {"insert": "\n", "attributes": {"list": "ordered"}},
           {"insert": "between\nfirst"}, {"insert": "\n", "attributes": {"list": "ordered"}}])j",
       "1. one\nbetween\n1. first"},
      {"quote", R"j([{"insert": "said"}, {"insert": "\n", "attributes": {"blockquote": true}}])j",
       "> said"},
      {"inserts over lines", R"j([{"insert": "\n\nbold\nlines\n", "attributes": {"bold": true}}, {"insert": {"emoji": "x"}}])j",
       "**\n\nbold\nlines\n**"},
      {"nothing but breaks", R"j([{"insert": "\n\n"}])j", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(quill_markdown(Json::parse(c.ops)), c.markdown);
  }
}

TEST(SlackMarkdown, CustomDataReadsEveryEntryAndNeverPastTheEnd) {
  const std::string data = web_custom_data({{"a", "first"}, {"slack/texty", "שלום"}});
  EXPECT_EQ(web_custom_entries(data),
            (std::vector<std::pair<std::string, std::string>>{{"a", "first"}, {"slack/texty", "שלום"}}));
  // Cut anywhere: the whole entries before the cut, nothing made up.
  for (std::size_t cut = 0; cut < data.size(); ++cut) {
    auto entries = web_custom_entries(data.substr(0, cut));
    ASSERT_LE(entries.size(), 1u) << cut;
    if (!entries.empty()) EXPECT_EQ(entries[0].second, "first");
  }
  // Counts near 2^32: 2n + 3 would wrap in 32 bits and read from the start again.
  for (std::uint32_t units : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu}) {
    std::string hostile = data.substr(0, 8);
    for (int i = 0; i < 4; ++i) hostile += char((units >> (8 * i)) & 0xFF);
    hostile += "abcd";
    EXPECT_TRUE(web_custom_entries(hostile).empty()) << units;
  }
  // A lone surrogate is replaced.
  std::string lone = data.substr(0, 4) + std::string("\x01\0\0\0", 4) + std::string("\x01\0\0\0", 4) +
                     std::string("\x00\xD8\0\0", 4) + std::string("\x01\0\0\0", 4) + std::string("x\0\0\0", 4);
  EXPECT_EQ(web_custom_entries(lone),
            (std::vector<std::pair<std::string, std::string>>{{"\uFFFD", "x"}}));
}

TEST(SlackMarkdown, ReadFromThePasteboard) {
  pb::sim::reset();
  pb::set_data(slack_data(Json::parse(R"j([{"insert": "hi", "attributes": {"bold": true}}])j")),
               pb::TypeWebCustomData);
  EXPECT_EQ(_slack_markdown(), "**hi**");
  for (const std::string& texty : {std::string("not json"), std::string(R"({"no": "ops"})")}) {
    pb::set_data(web_custom_data({{"slack/texty", texty}}), pb::TypeWebCustomData);
    EXPECT_EQ(_slack_markdown(), std::nullopt) << texty;
  }
  pb::set_data(web_custom_data({{"text/html", "<b>x</b>"}}), pb::TypeWebCustomData);
  EXPECT_EQ(_slack_markdown(), std::nullopt);
}

TextAttributes font(double size, const std::string& weight = "regular", bool italic = false,
                    bool fixed = false) {
  TextAttributes a;
  Font f;
  f.size = size;
  f.weight = weight;
  f.italic = italic;
  f.fixed_pitch = fixed;
  a.font = f;
  return a;
}

TEST(AttributedMarkdown, RunsListsAndParagraphs) {
  AttributedString text;
  text.append("Plain ", font(13));
  text.append("bold", font(13, "bold"));
  text.append(" and ", font(13, "bold"));
  text.append("more", font(13, "bold", true));
  text.append(" ", font(13));
  TextAttributes link = font(13);
  link.link = "https://example.com/a";
  text.append(" site ", link);
  text.append(" ", font(13));
  text.append("f()", font(13, "regular", false, true));
  text.append("\n", font(13));
  text.append("Second paragraph\n", font(13));

  // Two levels of a numbered list as the reader draws it.
  platform::ParagraphStyle outer, inner;
  outer.text_lists = {platform::TextList{"{decimal}"}};
  inner.text_lists = {platform::TextList{"{decimal}"}, platform::TextList{"{decimal}"}};
  TextAttributes o = font(13), i = font(13);
  o.paragraph_style = outer;
  i.paragraph_style = inner;
  text.append("\t1.\tfirst\n", o);
  text.append("\t\t1.\tnested\n", i);
  text.append("\t2.\tsecond\n", o);
  text.append("\t•\tdrawn bullet\n", font(13));
  text.append("\t3)\tdrawn number\n", font(13));

  EXPECT_EQ(_attributed_markdown(text),
            "Plain **bold and** ***more***  [site](https://example.com/a)  `f()`\n\n"
            "Second paragraph\n\n"
            "1. first\n   1. nested\n1. second\n- drawn bullet\n3. drawn number");
}

TEST(AttributedMarkdown, AdjacentBoldRunsAreOneSpan) {
  AttributedString text;
  text.append("one", font(13, "bold"));
  text.append("two", font(14, "bold"));
  EXPECT_EQ(_attributed_markdown(text), "**onetwo**");
}

TEST(Styled, CleansUpAndScalesToTheBody) {
  const std::string html =
      "<h1>Title</h1><p>Body <a href='https://x.example'>link</a> "
      "<span style='background:#ff0'>marked</span> <u>under</u>   </p>"
      "<p>&nbsp;</p><p></p><p></p><p></p><ul><li>item</li><li></li></ul>"
      "<p><img src='data:image/png;base64,iVBORw0KGgo='>after</p>";
  auto styled = _styled(html, "NSHTML");
  ASSERT_TRUE(styled);
  const std::string text = styled->string();
  EXPECT_EQ(text.find("\n\n\n"), std::string::npos) << text;
  EXPECT_EQ(text.find(" \n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\xEF\xBF\xBC"), std::string::npos);
  EXPECT_NE(text.find("•\titem"), std::string::npos) << text;
  EXPECT_EQ(text.find("•\t\n"), std::string::npos) << text;
  styled->enumerate_runs([&](platform::NSRange range, const TextAttributes& a) {
    SCOPED_TRACE(styled->substring(range).string());
    EXPECT_TRUE(a.link.empty());
    EXPECT_EQ(a.underline, 0);
    EXPECT_FALSE(a.background);
    ASSERT_TRUE(a.font);
    EXPECT_EQ(a.font->family, "");
    EXPECT_LE(a.font->size, STYLED_MAX);
    if (a.paragraph_style) EXPECT_TRUE(a.paragraph_style->text_lists.empty());
  });
  const long body = long(base::text::u16_length(text.substr(0, text.find("Body"))));
  EXPECT_EQ(styled->attributes_at(body).font->size, STYLED_BODY);
  EXPECT_GT(styled->attributes_at(0).font->size, STYLED_BODY);
  EXPECT_TRUE(styled->attributes_at(0).font->bold());
  EXPECT_EQ(_styled("", "NSRTF"), std::nullopt);
}

TEST(StyledPaste, MarkdownBecomesHtmlWithInlineStylesRtfAndPlainText) {
  platform::sim::reset_desktop();
  auto [plain, forms] = _styled_paste("| a | b |\n|---|---|\n| 1 | 2 |\n\n```\ncode\n```\n\n- item");
  const std::string& html = forms.at("public.html");
  EXPECT_TRUE(html.starts_with(
      R"(<meta charset="utf-8"><body style="font-family:-apple-system,Helvetica Neue,Arial;font-size:13px">)"))
      << html;
  EXPECT_TRUE(html.ends_with("</body>"));
  EXPECT_NE(html.find(R"(<table style="border-collapse:collapse;margin:4px 0 10px">)"), std::string::npos) << html;
  EXPECT_NE(html.find(R"(<pre style="background:#f3f5f8;padding:10px;border-radius:6px">)"), std::string::npos)
      << html;
  EXPECT_EQ(html.find("<table>"), std::string::npos);
  EXPECT_TRUE(forms.count("public.rtf"));
  EXPECT_NE(plain.find("code"), std::string::npos);
  EXPECT_EQ(plain, base::text::strip(plain));
}

TEST(ClipMarkdown, StyledFormsOfAHistoryClip) {
  ::testing::TempHome home;
  base::files::make_private_dir(CLIPBOARD_IMAGES());
  base::files::write_atomic(CLIPBOARD_IMAGES() / "a.html", "<p><b>bold</b> text</p>");
  AttributedString rtf;
  rtf.append("styled", font(12, "bold"));
  base::files::write_atomic(CLIPBOARD_IMAGES() / "a.rtf", platform::rtf::write(rtf));
  EXPECT_EQ(_clip_markdown({{"text", "x"}, {"rich", {{"public.html", "a.html"}, {"public.rtf", "a.rtf"}}}}, "history"),
            "**bold** text");
  EXPECT_EQ(_clip_markdown({{"text", "x"}, {"rich", {{"public.rtf", "a.rtf"}}}}, "history"), "**styled**");
  EXPECT_EQ(_clip_markdown({{"text", "x"}}, "history"), std::nullopt);
  std::vector<std::string> logged;
  base::log::set_sink([&](std::string_view line) { logged.emplace_back(line); });
  EXPECT_EQ(_clip_markdown({{"text", "x"}, {"rich", {{"public.html", "gone.html"}}}}, "pinned"), std::nullopt);
  base::log::set_sink({});
  ASSERT_EQ(logged.size(), 1u);
  EXPECT_TRUE(logged[0].starts_with("Markdown failed:"));
}

// Against applications of the simulated desktop, on the real clock: every wait is a few
// hundredths of a second.
class RichCopies : public mac::testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    core::save_config({{"language", "en"}, {"clipboard_history", true}});
    _forget_clips();
    _forget_watcher();
    _rich.set(std::nullopt);
    start_main_thread();
    field = front_field("Say hello there");
    field->select(4, 5);  // "hello"
    // The user's own clipboard, already seen by the watcher.
    pb::clear_contents();
    pb::set_string("the user's clip");
    pb::set_data("<i>the user's clip</i>", pb::TypeHTML);
    user_board = pb::items();
    _clip_change = pb::change_count();
  }
  void TearDown() override {
    q::sim::reset();
    DesktopTest::TearDown();
    _forget_clips();
    _forget_watcher();
  }
  void expect_user_board() {
    // After what the main thread was asked to do; the watcher takes the restore for no copy,
    // so nothing reaches the history.
    platform::sim::on_main([] { watch_clipboard(); });
    ASSERT_EQ(pb::items().size(), user_board.size());
    EXPECT_EQ(pb::items()[0].data, user_board[0].data);
    EXPECT_FALSE(std::filesystem::exists(CLIPBOARD_DIR() / "history.json"));
  }

  std::shared_ptr<platform::ax::sim::TextField> field;
  BoardSnapshot user_board;
};

TEST_F(RichCopies, NothingCopiedLeavesTheClipboardAsItWas) {
  q::sim::set_clipboard_app(pid, {.copies = false});
  const long count = pb::change_count();
  EXPECT_EQ(_copy_selection(), std::nullopt);
  EXPECT_EQ(pb::change_count(), count);
  EXPECT_FALSE(_copying);
  expect_user_board();
}

TEST_F(RichCopies, ALateStyledFormIsWaitedForAndTheClipboardPutBack) {
  AttributedString styled;
  styled.append("hello", font(24, "bold"));
  q::sim::set_clipboard_app(
      pid, {.forms = {{pb::TypeRTF, platform::rtf::write(styled)}}, .forms_after = 0.1});
  EXPECT_EQ(_copy_selection(), "hello");
  auto rich = _rich.get();
  ASSERT_TRUE(rich);
  EXPECT_EQ(rich->string(), "hello");
  EXPECT_EQ(rich->attributes_at(0).font->size, STYLED_BODY);
  EXPECT_TRUE(rich->attributes_at(0).font->bold());
  EXPECT_FALSE(_copying);
  expect_user_board();
}

TEST_F(RichCopies, AFormNeverDeliveredGivesThePlainText) {
  q::sim::set_clipboard_app(pid, {.forms = {{pb::TypeHTML, "<b>hello</b>"}}, .forms_never = true});
  EXPECT_EQ(_copy_selection(), "hello");
  EXPECT_FALSE(_rich.get());
  expect_user_board();
}

TEST_F(RichCopies, SlacksDataArrivesAsMarkdown) {
  const Json ops = Json::parse(
      R"j([{"insert": "hello", "attributes": {"bold": true}}, {"insert": " you"}])j");
  q::sim::set_clipboard_app(pid, {.text = "hello you", .forms = {{pb::TypeWebCustomData, slack_data(ops)}}});
  EXPECT_EQ(_copy_selection(), "**hello** you");
  expect_user_board();
}

TEST_F(RichCopies, TheCopyWaitsUntilOptionIsUp) {
  q::sim::set_clipboard_app(pid, {});
  std::vector<std::uint64_t> held_at_copy;
  q::sim::on_delivery([&](const q::Event& e) {
    if (e.type == q::KeyDown && e.keycode == platform::KEY_C) held_at_copy.push_back(q::flags_state());
  });
  q::sim::key(platform::KEY_OPTION, true);  // Option held
  // Let go once the copy, under way, is held up: a copy that does not wait has sent its keys
  // by then.
  const pid_t copier = ::testing::this_thread_id();
  std::thread release([copier] {
    ::testing::eventually([&] { return _copying && ::testing::thread_asleep(copier); });
    q::sim::key(platform::KEY_OPTION, false);
  });
  EXPECT_EQ(_copy_selection(), "hello");
  release.join();
  ASSERT_EQ(held_at_copy.size(), 1u);
  EXPECT_EQ(held_at_copy[0] & q::FlagMaskAlternate, 0u);
  const auto delivered = q::sim::delivered();
  auto copy = std::find_if(delivered.begin(), delivered.end(),
                           [](const q::Event& e) { return e.keycode == platform::KEY_C; });
  ASSERT_NE(copy, delivered.end());
  EXPECT_EQ(copy->flags, q::FlagMaskCommand);
  EXPECT_EQ(copy->user_data, mac::OURS);
}

TEST_F(RichCopies, APasteThatLandsPutsTheClipboardBack) {
  field->select(4, 5);
  q::sim::set_clipboard_app(pid, {});
  pb::clear_contents();
  pb::set_string("  hi\n  there  ");
  // The user went to another application meanwhile: the field's comes back to the front.
  platform::workspace::activate(platform::sim::launch({0, "Safari", "com.apple.Safari", "/Applications/Safari.app"}));
  EXPECT_EQ(paste_and_check(pid, user_board, "  hi\n  there  "), PasteOutcome::seen);
  EXPECT_EQ(platform::workspace::frontmost_application()->pid, pid);
  EXPECT_EQ(field->text(), "Say   hi\n  there   there");
  expect_user_board();
}

TEST_F(RichCopies, AFieldThatIgnoresTheFirstPasteGetsASecond) {
  q::sim::set_clipboard_app(pid, {.ignore_pastes = 1});
  field->select(15, 0);
  pb::clear_contents();
  pb::set_string(" again");
  EXPECT_EQ(paste_and_check(pid, user_board, " again"), PasteOutcome::seen);
  EXPECT_EQ(field->text(), "Say hello there again");
}

TEST_F(RichCopies, AFieldThatCannotBeReadGetsOnePasteAndNoRestore) {
  q::sim::set_clipboard_app(pid, {});
  platform::ax::sim::focus(pid, nullptr);
  pb::clear_contents();
  pb::set_string("snippet");
  EXPECT_EQ(paste_and_check(pid, user_board, "snippet"), PasteOutcome::undecided);
  EXPECT_EQ(pb::string_for_type(), "snippet");
  const auto actions = q::sim::actions();
  EXPECT_EQ(std::count(actions.begin(), actions.end(), "shortcut ⌘V"), 1);
}

TEST_F(RichCopies, TheStyledViewCopiesMarkdownFormsAndPastesStyled) {
  auto view = _StyledPaste::make();
  platform::sim::on_main([&] {
    AttributedString text;
    text.append("Hello ", font(13));
    text.append("world", font(13, "bold"));
    view->set_attributed_string(text);
    view->set_selected_range({0, 0});
    view->copy_styled({0, 0});
  });
  EXPECT_EQ(pb::string_for_type(), "the user's clip");
  platform::sim::on_main([&] { view->copy_all(); });
  EXPECT_EQ(pb::string_for_type(), "Hello world");
  EXPECT_NE(pb::data_for_type(pb::TypeHTML)->find("<b>world</b>"), std::string::npos)
      << *pb::data_for_type(pb::TypeHTML);
  EXPECT_TRUE(pb::data_for_type(pb::TypeRTF));

  pb::clear_contents();
  pb::set_string("pasted");
  pb::set_data("<p><b>pasted</b></p>", pb::TypeHTML);
  platform::sim::on_main([&] {
    view->set_string("");
    EXPECT_TRUE(view->paste_styled());
  });
  AttributedString shown;
  platform::sim::on_main([&] { shown = view->attributed_string(); });
  EXPECT_EQ(base::text::strip(shown.string()), "pasted");
  EXPECT_TRUE(shown.attributes_at(0).font->bold());
  EXPECT_EQ(shown.attributes_at(0).foreground->red, 225 / 255.0);
}

}  // namespace
}  // namespace ui
