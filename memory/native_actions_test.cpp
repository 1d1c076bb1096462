// The declared native operations against the simulated Mac's Mail and Notes: the real `open`
// and `osascript` stand-ins run every script on the state kept under the simulated Mac's folder.
#include "memory/native_actions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>

#include "base/base64.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/error_text.h"
#include "testing/fixtures/temp_home.h"
#include "testing/pdf_files.h"

namespace memory::native_actions {
namespace {

namespace fs = std::filesystem;
using base::Json;
using ::testing::HasSubstr;

// The user at the chat: answers the questions in order and remembers them.
struct User {
  std::deque<core::ConfirmAnswer> answers;
  std::vector<core::ConfirmRequest> asked;
  std::function<void(const core::ConfirmRequest&)> meanwhile;  // what happens while asked
  Confirm confirm() {
    return [this](const core::ConfirmRequest& request) {
      asked.push_back(request);
      if (meanwhile) meanwhile(request);
      if (answers.empty()) return core::ConfirmAnswer(true);
      auto answer = answers.front();
      answers.pop_front();
      return answer;
    };
  }
};

// The message of the error an operation raised.
constexpr auto refusal = &::testing::error_text<std::exception>;

class NativeActions : public ::testing::TempHomeTest {
 protected:
  void SetUp() override {
    if (const char* tmp = std::getenv("TMPDIR")) saved_tmpdir = tmp;
    tmp = home / "tmp";
    base::files::make_private_dir(tmp);
    setenv("TMPDIR", tmp.c_str(), 1);
    base::files::make_private_dir(platform::sim_dir());
    write_mail({{"accounts", Json::array({{{"name", "Work"}, {"enabled", true}, {"addresses", {"dana@work.example"}}},
                                          {{"name", "Old"}, {"enabled", false}, {"addresses", {"dana@old.example"}}}})},
                {"inbox", Json::array({{{"id", 41},
                                        {"subject", "Contract"},
                                        {"sender", "Lee <lee@example.com>"},
                                        {"attachments", Json::array({{{"id", "7"},
                                                                      {"name", "contract.pdf"},
                                                                      {"data", base::base64("%PDF-1.4 signed")}}})}}})}});
    base::files::write_atomic(platform::sim_dir() / "notes.json",
                              base::dump({{"folders", Json::array({{{"id", "x-coredata://F1"}, {"account", "iCloud"}, {"name", "Notes"}},
                                                                   {{"id", "x-coredata://F2"}, {"account", "iCloud"}, {"name", "Work"}}})},
                                          {"notes", Json::array()}}));
    documents = home / "Documents";
    fs::create_directories(documents);
    base::files::write_atomic(documents / "report.txt", "quarterly numbers");
    base::files::write_atomic(documents / "photo.png", std::string("\x89PNG\r\n\x1a\n", 8) + "pixels");
  }
  void TearDown() override {
    if (saved_tmpdir) setenv("TMPDIR", saved_tmpdir->c_str(), 1);
    else unsetenv("TMPDIR");
  }

  void write_mail(const Json& state) {
    base::files::write_atomic(platform::sim_dir() / "mail.json", base::dump(state));
  }
  Json mail() { return platform::read_sim_object(platform::sim_dir() / "mail.json"); }
  Json notes() { return platform::read_sim_object(platform::sim_dir() / "notes.json"); }
  void quirks(const Json& knobs) {
    base::files::write_atomic(platform::sim_dir() / "osascript.json", base::dump(knobs));
  }
  // What the operations left in the temporary folder.
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(tmp)) out.push_back(entry.path().filename().string());
    return out;
  }

  std::optional<std::string> saved_tmpdir;
  fs::path tmp, documents;
  User user;
  Native native;
};

TEST_F(NativeActions, TheAddressCheck) {
  for (const char* good : {"dana@work.example", "  a.b+c@x.co  ", "x@sub.domain.org"})
    EXPECT_EQ(email_address(good), base::text::strip(good)) << good;
  for (const char* bad : {"Dana Levi", "Dana <dana@work.example>", "dana@work", "dana@.example", "dana@example.",
                          "dana@@x.org", "dan a@x.org", "a@x.org,b@x.org", "a@x.org;", "", "@x.org"})
    EXPECT_EQ(refusal([&] { email_address(bad); }),
              "Give an exact email address from Contacts or the user. Resolve ambiguous names with findContact first.")
        << bad;
}

TEST_F(NativeActions, AccountsListEveryAddressOfTheEnabledAccounts) {
  EXPECT_EQ(native.accounts(), Json::parse(R"([{"name": "Work", "address": "dana@work.example"}])"));
  auto opened = platform::sim::program_runs("open");
  ASSERT_FALSE(opened.empty());
  EXPECT_EQ(opened.back(), (std::vector<std::string>{"-g", "-a", "Mail"}));
  auto scripted = platform::sim::program_runs("osascript");
  ASSERT_EQ(scripted.size(), 1u);
  EXPECT_EQ(scripted[0], (std::vector<std::string>{"-e", MAIL_ACCOUNTS}));
}

TEST_F(NativeActions, BadAttachmentListsAreRefusedBeforeAnyQuestion) {
  Json many = Json::array();
  for (int i = 0; i < 51; ++i) many.push_back((documents / "report.txt").string());
  fs::create_directories(documents / "sub");
  const std::string list_text = "attachments must be a JSON list of up to 50 exact file paths.";
  struct Case {
    Json attachments;
    std::string reason;
  };
  const std::vector<Case> cases{
      {many, list_text},
      {Json::array({1}), list_text},
      {Json::array({(documents / "sub").string()}), "Attach files, not folders. Organize the files first."},
      {Json::array({(documents / "report.txt").string(), (documents / "sub" / ".." / "report.txt").string()}),
       "The same attachment was listed twice."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(refusal([&] { native.prepare_email("lee@example.com", "Hi", "Body", c.attachments, "", user.confirm()); }),
              c.reason);
  }
  EXPECT_THAT(refusal([&] { native.prepare_email("lee@example.com", "Hi", "Body", "[not json", "", user.confirm()); }),
              HasSubstr("parse error"));
  EXPECT_EQ(refusal([&] { native.prepare_email("Lee", "Hi", "Body", Json::array(), "", user.confirm()); }),
            "Give an exact email address from Contacts or the user. Resolve ambiguous names with findContact first.");
  EXPECT_EQ(refusal([&] { native.prepare_email("lee@example.com", "Hi", "Body", Json::array(), "", nullptr); }),
            "Preparing a native draft requires an attended chat.");
  EXPECT_TRUE(user.asked.empty());
  EXPECT_TRUE(platform::sim::program_runs("osascript").empty());
}

TEST_F(NativeActions, ADraftIsSavedWithItsAttachmentsAndReadBack) {
  auto receipt = native.prepare_email("lee@example.com", "Numbers", "Hello Lee,\nthe numbers.",
                                      base::dump(Json::array({(documents / "report.txt").string(),
                                                              (documents / "photo.png").string()})),
                                      "", user.confirm());
  EXPECT_EQ(receipt["status"], "verified") << receipt.dump();
  EXPECT_EQ(receipt["mechanism"], "declared_native_operation");
  EXPECT_TRUE(receipt["disturbances"].is_null());
  EXPECT_EQ(receipt["sender"], "dana@work.example");
  EXPECT_EQ(receipt["sent"], false);
  EXPECT_TRUE(receipt["reason"].is_null());
  EXPECT_EQ(receipt["verification"]["scope"], "saved Drafts message, recipient, sender, subject, body and attachment content");
  ASSERT_EQ(user.asked.size(), 1u);  // one sender: no choice asked
  EXPECT_EQ(user.asked[0].title, "Prepare this email draft?");
  EXPECT_EQ(user.asked[0].button, "Save draft");
  EXPECT_EQ(user.asked[0].details, "From: dana@work.example\nTo: lee@example.com\nSubject: Numbers\n\nHello Lee,\nthe "
                                   "numbers.\n\nAttachments:\n" +
                                       (documents / "report.txt").string() + "\n" + (documents / "photo.png").string());
  auto drafts = mail()["drafts"];
  ASSERT_EQ(drafts.size(), 1u);
  EXPECT_EQ(drafts[0]["id"], receipt["draft_id"]);
  EXPECT_EQ(base::unbase64(drafts[0]["attachments"][1]["data"].get<std::string>()),
            base::files::read(documents / "photo.png"));
  EXPECT_TRUE(leftovers().empty());
  EXPECT_TRUE(mail()["sent"].is_null() || mail()["sent"].empty());
}

TEST_F(NativeActions, TheSenderIsChosenAmongSeveral) {
  auto state = mail();
  state["accounts"].push_back({{"name", "Home"}, {"enabled", true}, {"addresses", {"dana@home.example"}}});
  write_mail(state);
  user.answers = {core::ConfirmAnswer(false)};
  auto receipt = native.prepare_email("lee@example.com", "Hi", "Body", Json::array(), "", user.confirm());
  EXPECT_EQ(receipt, Json::parse(R"({"status": "blocked", "reason": "No sender account selected."})"));
  ASSERT_EQ(user.asked.size(), 1u);
  EXPECT_EQ(user.asked[0].title, "Which Mail account should this draft use?");
  EXPECT_EQ(user.asked[0].choices, (std::vector<std::string>{"dana@home.example", "dana@work.example"}));

  user.answers = {core::ConfirmAnswer(std::string("dana@home.example")), core::ConfirmAnswer(true)};
  receipt = native.prepare_email("lee@example.com", "Hi", "Body", Json::array(), "", user.confirm());
  EXPECT_EQ(receipt["sender"], "dana@home.example");
  EXPECT_EQ(receipt["status"], "verified");

  EXPECT_EQ(refusal([&] { native.prepare_email("lee@example.com", "Hi", "Body", Json::array(), "dana@old.example", user.confirm()); }),
            "The requested sender is not an enabled Mail account. Use mailAccounts.");
  user.answers = {core::ConfirmAnswer(false)};
  EXPECT_EQ(native.prepare_email("lee@example.com", "Hi", "Body", Json::array(), "dana@work.example", user.confirm()),
            Json::parse(R"({"status": "blocked", "reason": "The user did not allow the draft."})"));
}

TEST_F(NativeActions, AnAttachmentEditedDuringThePreviewStopsTheDraft) {
  user.meanwhile = [&](const core::ConfirmRequest&) { base::files::write_atomic(documents / "report.txt", "new numbers"); };
  EXPECT_EQ(refusal([&] {
              native.prepare_email("lee@example.com", "Hi", "Body", Json::array({(documents / "report.txt").string()}), "",
                                   user.confirm());
            }),
            "An attachment changed after the preview. Prepare the draft again with the current file.");
  EXPECT_TRUE(mail()["drafts"].is_null());
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(NativeActions, HowMailReadsTheDraftBack) {
  auto draft = [&] {
    return native.prepare_email("lee@example.com", "Hi", "Line one\nLine two", Json::array({(documents / "report.txt").string()}),
                                "", user.confirm());
  };
  quirks({{"draft", {{"named_sender", true}, {"crlf", true}}}});
  EXPECT_EQ(draft()["status"], "verified");
  EXPECT_EQ(mail()["drafts"][0]["sender"], "Work <dana@work.example>");

  quirks({{"draft", {{"altered_attachment", true}}}});
  auto receipt = draft();
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["verification"]["matched"], false);
  EXPECT_EQ(receipt["reason"],
            "Draft creation was attempted; saved message/attachment readback did not fully match. Inspect Drafts before retrying.");

  quirks({{"draft", {{"appears", false}}}});
  receipt = draft();
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_TRUE(receipt["draft_id"].is_null());
  EXPECT_EQ(receipt["compose_id"], 3);

  // A script that outlasts its time may have run: the receipt says where to look.
  quirks({{"delay", {{"mail draft", 3}}}});
  Native hurried(NativeOptions{.limits = {.open = 15, .script = 0.5}});
  receipt = hurried.prepare_email("lee@example.com", "Hi", "Body", Json::array(), "dana@work.example", user.confirm());
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["reason"], "The native operation timed out and may have run. Inspect its result before retrying.");
  EXPECT_EQ(receipt["retry"], "Inspect Drafts before repeating; the operation may have created a draft.");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(NativeActions, ANoteIsEscapedAndMatchedWithWhiteSpaceCollapsed) {
  user.answers = {core::ConfirmAnswer(std::string("iCloud / Work (x-coredata://F2)")), core::ConfirmAnswer(true)};
  auto receipt = native.create_note("Plans <Q3> & \"more\"", "First  point\n\n\nsecond point", "", user.confirm());
  EXPECT_EQ(receipt["status"], "verified") << receipt.dump();
  EXPECT_EQ(receipt["folder"], "iCloud / Work");
  EXPECT_EQ(receipt["verification"]["scope"], "created note title, body and folder");
  ASSERT_EQ(user.asked.size(), 2u);
  EXPECT_EQ(user.asked[0].title, "Where should this note be saved?");
  EXPECT_EQ(user.asked[0].choices, (std::vector<std::string>{"iCloud / Notes (x-coredata://F1)", "iCloud / Work (x-coredata://F2)"}));
  EXPECT_EQ(user.asked[1].details, "iCloud / Work\n\nPlans <Q3> & \"more\"\n\nFirst  point\n\n\nsecond point");
  auto note = notes()["notes"][0];
  EXPECT_EQ(note["body"],
            "<h1>Plans &lt;Q3&gt; &amp; &quot;more&quot;</h1><div>First  point<br><br><br>second point</div>");
  EXPECT_EQ(note["folder"], "x-coredata://F2");
  EXPECT_EQ(receipt["note_id"], note["id"]);

  EXPECT_EQ(refusal([&] { native.create_note("T", "B", "x-coredata://F9", user.confirm()); }),
            "Select an exact existing folder from notesFolders.");
  EXPECT_EQ(refusal([&] { native.create_note("T", "B", "x-coredata://F1", nullptr); }),
            "Creating a note requires an attended chat.");
  user.answers = {core::ConfirmAnswer(false)};
  EXPECT_EQ(native.create_note("T", "B", "x-coredata://F1", user.confirm())["reason"], "The user did not allow the note.");
}

TEST_F(NativeActions, AFolderDeletedWhileAskedIsRefusedByTheScript) {
  user.meanwhile = [&](const core::ConfirmRequest&) {
    auto state = notes();
    state["folders"].erase(0);
    base::files::write_atomic(platform::sim_dir() / "notes.json", base::dump(state));
  };
  auto receipt = native.create_note("T", "B", "x-coredata://F1", user.confirm());
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_THAT(receipt["reason"].get<std::string>(), HasSubstr("The selected Notes folder is missing or ambiguous."));
  EXPECT_EQ(receipt["retry"], "Inspect Notes before repeating.");
  EXPECT_TRUE(notes()["notes"].empty());
}

TEST_F(NativeActions, AnAttachmentIsSavedUnderAFreeName) {
  EXPECT_EQ(native.attachments("41"), Json::parse(R"({"message_id": 41, "subject": "Contract",
      "attachments": [{"id": "7", "name": "contract.pdf", "bytes": 15}]})"));
  EXPECT_EQ(refusal([&] { native.attachments("41a"); }), "Use an observed numeric Mail message id.");
  EXPECT_THAT(refusal([&] { native.attachments("99"); }),
              HasSubstr("No such message in Inbox, Sent or Drafts. Use an observed message ID from those mailboxes."));
  EXPECT_EQ(refusal([&] { native.save_attachment("41", "8", (documents / "c.pdf").string(), user.confirm()); }),
            "Choose an exact attachment id from mailAttachments.");
  EXPECT_EQ(refusal([&] { native.save_attachment("41", "7", (documents / "none" / "c.pdf").string(), user.confirm()); }),
            "Create the destination folder first.");

  base::files::write_atomic(documents / "contract.pdf", "mine");
  auto receipt = native.save_attachment("41", "7", (documents / "contract.pdf").string(), user.confirm());
  EXPECT_EQ(receipt["status"], "verified");
  EXPECT_EQ(receipt["path"], (documents / "contract (2).pdf").string());
  EXPECT_EQ(base::files::read(documents / "contract (2).pdf"), "%PDF-1.4 signed");
  EXPECT_EQ(base::files::read(documents / "contract.pdf"), "mine");
  EXPECT_EQ(receipt["fingerprint"]["bytes"], 15);
  EXPECT_EQ(user.asked[0].details, "Contract\ncontract.pdf\n→ " + (documents / "contract (2).pdf").string());
  EXPECT_EQ(native.save_attachment("41", "7", (documents / "x.pdf").string(), nullptr)["reason"],
            "The user did not allow saving the attachment.");
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(NativeActions, OpeningAFileIsNeverVerified) {
  EXPECT_EQ(refusal([&] { native.open_file((documents / "report.txt").string(), "-app", user.confirm()); }),
            "Name the intended installed app explicitly.");
  EXPECT_EQ(refusal([&] { native.open_file((documents / "gone.txt").string(), "TextEdit", user.confirm()); }),
            "The file or folder does not exist.");
  EXPECT_TRUE(user.asked.empty());
  auto receipt = native.open_file((documents / "report.txt").string(), "TextEdit", user.confirm());
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["reason"], "Open request accepted; document rendering is unverified.");
  EXPECT_EQ(platform::sim::program_runs("open").back(),
            (std::vector<std::string>{"-g", "-a", "TextEdit", (documents / "report.txt").string()}));
  EXPECT_EQ(user.asked[0].details, (documents / "report.txt").string() + "\nApp: TextEdit");
}

TEST_F(NativeActions, ExportingToPdf) {
  const std::string source = (documents / "report.txt").string();
  auto no_pdf = [](const std::string&, const std::string& destination) {
    base::files::write_atomic(destination, "not a pdf");
  };
  auto real_pdf = [](const std::string&, const std::string& destination) {
    ::testing::qpdf({"--empty", destination});
  };
  EXPECT_EQ(refusal([&] { native.export_document((documents / "photo.png").string(), (documents / "a.pdf").string(), user.confirm(), real_pdf); }),
            "Export text, Markdown, RTF, Word or HTML to a .pdf in an existing folder.");
  EXPECT_EQ(refusal([&] { native.export_document(source, (documents / "a.docx").string(), user.confirm(), real_pdf); }),
            "Export text, Markdown, RTF, Word or HTML to a .pdf in an existing folder.");
  EXPECT_EQ(refusal([&] { native.export_document(source, (documents / "a.pdf").string(), user.confirm(), nullptr); }),
            "Native document export is unavailable on this platform.");
  EXPECT_EQ(refusal([&] { native.export_document(source, (documents / "a.pdf").string(), user.confirm(), no_pdf); }),
            "The native exporter returned no usable PDF.");
  EXPECT_FALSE(fs::exists(documents / "a.pdf"));

  base::files::write_atomic(documents / "Report.PDF", "taken");
  auto receipt = native.export_document(source, (documents / "Report.PDF").string(), user.confirm(), real_pdf);
  EXPECT_EQ(receipt["status"], "verified");
  EXPECT_EQ(receipt["path"], (documents / "Report (2).PDF").string());
  EXPECT_TRUE(base::files::read(documents / "Report (2).PDF")->starts_with("%PDF-"));
  EXPECT_EQ(receipt["verification"]["scope"], "source remained unchanged and exported PDF was saved/read back");
  EXPECT_TRUE(leftovers().empty());

  user.meanwhile = [&](const core::ConfirmRequest&) { base::files::write_atomic(documents / "report.txt", "edited"); };
  EXPECT_EQ(refusal([&] { native.export_document(source, (documents / "b.pdf").string(), user.confirm(), real_pdf); }),
            "The source changed after the preview. Inspect it before exporting.");
}

TEST_F(NativeActions, ADesktopChangedMeanwhileIsNoVerification) {
  int looks = 0;
  Native watched(NativeOptions{.observe = [&] {
    ++looks;
    return DesktopState{looks, std::array<double, 2>{0, 0}, 5};
  }});
  auto receipt = watched.export_document((documents / "report.txt").string(), (documents / "r.pdf").string(),
                                         user.confirm(), [](const std::string&, const std::string& destination) {
                                           ::testing::qpdf({"--empty", destination});
                                         });
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["disturbances"], Json::parse(R"({"foreground": true, "cursor": false, "clipboard": false})"));

  Native blind(NativeOptions{.observe = [&]() -> DesktopState {
    if (++looks > 3) throw std::runtime_error("no desktop");
    return {};
  }});
  receipt = blind.export_document((documents / "report.txt").string(), (documents / "s.pdf").string(), user.confirm(),
                                  [](const std::string&, const std::string& destination) {
                                    ::testing::qpdf({"--empty", destination});
                                  });
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_TRUE(receipt["disturbances"].is_null());
}

}  // namespace
}  // namespace memory::native_actions
