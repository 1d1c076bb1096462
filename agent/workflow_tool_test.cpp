#include "agent/workflow_tool.h"

#include <gtest/gtest.h>

#include <atomic>

#include "agent/chat_tools_fixture.h"
#include "base/files.h"
#include "core/undo_refs.h"
#include "memory/actions.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
using base::Json;

class Workflows : public ChatTools {
 protected:
  void SetUp() override {
    ChatTools::SetUp();
    turn->attended = true;
    turn->stopped = [this] { return esc.load(); };
    turn->ran_workflow = [this] { ++workflows; };
    report = home_.path() / "Downloads" / "report.pdf";
    fs::create_directories(report.parent_path());
    base::files::write_atomic(report, "%PDF-1.4 report");
  }
  Json batch() const {
    return Json::array({Json{{"op", "mkdir"}, {"dst", (home_.path() / "Downloads/Papers").string()}},
                        Json{{"op", "move"}, {"src", report.string()}, {"dst", (home_.path() / "Downloads/Papers/report.pdf").string()}}});
  }
  static Json parsed(const std::string& text) { return base::parse_json(text); }

  std::atomic<bool> esc{false};
  int workflows = 0;
  fs::path report;
};

TEST_F(Workflows, AnUnattendedTurnPlansNothing) {
  turn->attended = false;
  answering({true});
  EXPECT_EQ(call("fileOperations", {{"operations", batch().dump()}}),
            "Failed: file and native workflows require an attended chat.");
  turn->attended = true;
  turn->confirm = nullptr;
  EXPECT_EQ(call("listFiles", {{"path", home_.path().string()}}),
            "Failed: file and native workflows require an attended chat.");
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(workflows, 0);
  EXPECT_TRUE(fs::exists(report));
}

TEST_F(Workflows, AnInvalidBatchIsBlockedUnasked) {
  answering({true});
  EXPECT_EQ(parsed(call("fileOperations", {{"operations", "[{op: mkdir"}})),
            (Json{{"status", "blocked"}, {"reason", "operations must be a JSON array."}}));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(said, std::vector<std::string>{"Working on your files and apps…"});
  EXPECT_TRUE(facts().fetched);
  EXPECT_EQ(workflows, 1);
}

TEST_F(Workflows, AYesGivenAfterEscIsANo) {
  turn->confirm = [this](const core::ConfirmRequest& request) {
    asked.push_back(request);
    esc = true;  // pressed while the question was open
    return core::ConfirmAnswer(true);
  };
  EXPECT_EQ(parsed(call("fileOperations", {{"operations", batch().dump()}})),
            (Json{{"status", "blocked"}, {"reason", "The user did not allow the file changes."}}));
  EXPECT_EQ(asked.size(), 1u);
  EXPECT_TRUE(fs::exists(report));
  // Once stopped, the next workflow stops the reply before it starts.
  EXPECT_THROW(call("listFiles", {{"path", home_.path().string()}}), core::Cancelled);
}

TEST_F(Workflows, AnApprovedBatchGivesTheReducedReceiptAndItsUndoReference) {
  answering({true});
  turn->hebrew = true;
  const std::string result = call("fileOperations", {{"operations", batch()}});
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "לבצע את שינויי הקבצים האלה?");
  EXPECT_EQ(asked[0].button, "בצע");
  EXPECT_FALSE(asked[0].always);
  const Json shown = parsed(asked[0].details);
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[1], (Json{{"op", "move"},
                            {"src", report.string()},
                            {"dst", (home_.path() / "Downloads/Papers/report.pdf").string()}}));
  EXPECT_NE(asked[0].details.find("\n  {"), std::string::npos) << "indented by 2";

  const Json receipt = parsed(result);
  EXPECT_EQ(receipt["status"], "verified");
  for (const Json& operation : receipt["operations"]) {
    std::vector<std::string> keys;
    for (const auto& [key, value] : operation.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"op", "src", "dst", "state"}));
  }
  EXPECT_TRUE(fs::exists(home_.path() / "Downloads/Papers/report.pdf"));

  const std::optional<Json> undo = core::_undo_of("fileOperations", result);
  ASSERT_TRUE(undo);
  EXPECT_EQ((*undo)["kind"], "file_batch");
  const std::optional<long long> number = memory::actions::log("fileOperations", {{"operations", batch()}}, result, undo);
  ASSERT_TRUE(number);
  EXPECT_EQ((*memory::actions::find(*number))["undo"], *undo);
}

TEST_F(Workflows, ListingReadingAndExportingWithoutAnExporter) {
  answering({true});
  const Json listing = parsed(call("listFiles", {{"path", (home_.path() / "Downloads").string()}}));
  ASSERT_EQ(listing["entries"].size(), 1u);
  EXPECT_EQ(listing["entries"][0]["name"], "report.pdf");

  const fs::path notes = home_.path() / "Documents" / "notes.txt";
  fs::create_directories(notes.parent_path());
  base::files::write_atomic(notes, "שלום, the plan");
  EXPECT_EQ(parsed(call("readFile", {{"path", notes.string()}}))["text"], "שלום, the plan");
  EXPECT_NE(call("readFile", {{"path", notes.string()}}).find("שלום"), std::string::npos) << "non-ASCII kept";

  fake->lack(core::Op::export_document_pdf);
  EXPECT_EQ(parsed(call("exportDocument", {{"path", notes.string()}, {"destination", (home_.path() / "Documents/notes.pdf").string()}})),
            (Json{{"status", "blocked"}, {"reason", "Native document export is unavailable on this platform."}}));
  EXPECT_TRUE(asked.empty());
}

}  // namespace
}  // namespace agent
