#include "agent/undo_handler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "agent/chat_tools_fixture.h"
#include "base/files.h"
#include "core/app_info.h"
#include "core/undo_refs.h"
#include "memory/actions.h"
#include "memory/file_ops.h"
#include "memory/tasks.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
namespace actions = memory::actions;
using base::Json;
using ::testing::HasSubstr;

class Undo : public ChatTools {
 protected:
  // Logs a tool's run the way the dispatcher does, with the undo reference its result names.
  long long logged(const std::string& tool, const std::string& result, const Json& arguments = Json::object()) {
    const std::optional<long long> number = actions::log(tool, arguments, result, core::_undo_of(tool, result));
    if (!number) throw std::logic_error("not logged: " + result);
    return *number;
  }
  bool undone(long long number) const { return actions::find(number)->contains("undone"); }
  static Json receipt(const std::string& text) { return base::parse_json(text); }
  fs::path made(const std::string& name, const std::string& content) {
    const fs::path file = home_.path() / name;
    fs::create_directories(file.parent_path());
    base::files::write_atomic(file, content);
    return file;
  }
};

TEST_F(Undo, WhatCannotBeUndoneIsToldWithoutAsking) {
  answering({true, true, true});
  EXPECT_EQ(call("undoAction", {{"number", 5}}), "No action with that number: listMyActions.");
  const long long sent = logged("sendEmail", "Sent to dana@x.com.");
  EXPECT_EQ(call("undoAction", {{"number", sent}}),
            "sendEmail cannot be undone: tell the user what to do by hand, if anything.");
  const long long task = logged("scheduleTask", "Scheduled, number 4.");
  actions::mark_undone(task);
  EXPECT_EQ(call("undoAction", {{"number", task}}), "Undone already.");
  EXPECT_TRUE(asked.empty());
}

TEST_F(Undo, ATaskIsCancelledOnceAndADeclinedUndoLeavesIt) {
  memory::tasks::NewTask task;
  task.task = "water the plants";
  task.at = "18:00";
  task.repeat = "daily";
  ASSERT_EQ(memory::tasks::add(task), 1);
  const long long first = logged("scheduleTask", "Scheduled, number 1.", {{"task", "water the plants"}});

  answering({false});
  EXPECT_EQ(call("undoAction", {{"number", first}}), "The user didn't allow it.");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].title, "Undo this?");
  EXPECT_EQ(asked[0].details, "scheduleTask: Scheduled, number 1.");
  EXPECT_EQ(asked[0].button, "Undo");
  EXPECT_FALSE(undone(first));

  answering({true});
  EXPECT_EQ(call("undoAction", {{"number", first}}), "Cancelled: water the plants");
  EXPECT_TRUE(undone(first));
  EXPECT_TRUE(memory::tasks::load().empty());
  EXPECT_EQ(fake->count("tasks_changed"), 1);

  const long long again = logged("startGoal", "Goal started, number 1. It runs first Mon 2025-06-16 09:00.");
  answering({true});
  EXPECT_EQ(call("undoAction", {{"number", again}}), "Not done: no such task, cancelled already?");
  EXPECT_FALSE(undone(again));
}

TEST_F(Undo, AnEventIsDeletedByTheHelper) {
  const fs::path sim = home_.path() / ".kelbrin_sim";
  fs::create_directories(sim / "calendars");
  base::files::write_atomic(sim / "privacy.json", R"({"status": {"events": "fullAccess"}})");
  base::files::write_atomic(sim / "calendars" / "work.ics",
                            "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\nX-WR-CALNAME:Work\r\n"
                            "BEGIN:VEVENT\r\nUID:ev-dentist-1\r\nSUMMARY:Dentist\r\nDTSTART:20250616T090000Z\r\n"
                            "DTEND:20250616T093000Z\r\nEND:VEVENT\r\nEND:VCALENDAR\r\n");
  const long long number = logged("createEvent", "Added \"Dentist\", Mon 16/06 09:00.\nEvent id: ev-dentist-1");
  answering({true, true});
  EXPECT_EQ(call("undoAction", {{"number", number}}), "Deleted \"Dentist\" from the calendar.");
  EXPECT_TRUE(undone(number));
  EXPECT_THAT(base::files::read(sim / "calendars" / "work.ics").value_or(""), ::testing::Not(HasSubstr("Dentist")));

  const long long gone = logged("createEvent", "Added \"Dentist\".\nEvent id: ev-dentist-1");
  EXPECT_EQ(call("undoAction", {{"number", gone}}), "Not done: no such event, deleted already?");
  EXPECT_FALSE(undone(gone));
}

TEST_F(Undo, AMadeDocumentGoesToTheTrash) {
  const fs::path document = core::FILES_DIR() / "Plan.md";
  fs::create_directories(document.parent_path());
  base::files::write_atomic(document, "# Plan\n");
  const long long number = logged("makeDocument", document.string());
  answering({true, true});
  const std::string result = call("undoAction", {{"number", number}});
  EXPECT_EQ(result, "Moved to the Trash: " + (home_.path() / ".Trash" / "Plan.md").string());
  EXPECT_FALSE(fs::exists(document));
  EXPECT_TRUE(undone(number));

  const long long again = logged("makeDocument", document.string());
  EXPECT_EQ(call("undoAction", {{"number", again}}), "Not done: the file is gone already.");
  EXPECT_FALSE(undone(again));
}

TEST_F(Undo, AFileBatchIsReversedAndMarked) {
  const fs::path report = made("Downloads/report.pdf", "%PDF-1.4 report");
  memory::file_ops::Files& files = memory::file_ops::FILES();
  const Json planned = files.plan(Json::array({Json{{"op", "mkdir"}, {"dst", (home_.path() / "Downloads/Papers").string()}},
                                               Json{{"op", "move"},
                                                    {"src", report.string()},
                                                    {"dst", (home_.path() / "Downloads/Papers/report.pdf").string()}}}));
  const memory::Receipt done = files.execute(planned);
  ASSERT_EQ(done["status"], "verified");
  const long long number = logged("fileOperations", done.dump());
  EXPECT_EQ((*actions::find(number))["undo"]["kind"], "file_batch");

  answering({true});
  const Json undid = receipt(call("undoAction", {{"number", number}}));
  EXPECT_EQ(undid["status"], "verified");
  EXPECT_TRUE(fs::exists(report));
  EXPECT_FALSE(fs::exists(home_.path() / "Downloads/Papers"));
  EXPECT_TRUE(undone(number));
}

TEST_F(Undo, AnExportedFileEditedSinceIsKept) {
  const fs::path pdf = made("Documents/Plan.pdf", "%PDF-1.4 plan");
  const Json exported{{"status", "verified"},
                      {"path", pdf.string()},
                      {"fingerprint", memory::file_ops::fingerprint(pdf)}};
  const long long edited = logged("exportDocument", exported.dump());
  const long long kept = logged("exportDocument", exported.dump());
  base::files::write_atomic(pdf, "%PDF-1.4 plan, with the user's notes");
  answering({true, true, true});
  const Json blocked = receipt(call("undoAction", {{"number", edited}}));
  EXPECT_EQ(blocked, (Json{{"status", "blocked"},
                           {"reason", "The result changed after it was created. Undo stopped to preserve those changes."}}));
  EXPECT_TRUE(fs::exists(pdf));
  EXPECT_FALSE(undone(edited));

  // Put back as it was made, it goes to the Trash through a journaled batch.
  base::files::write_atomic(pdf, "%PDF-1.4 plan");
  const Json trashed = receipt(call("undoAction", {{"number", kept}}));
  EXPECT_EQ(trashed["status"], "verified") << trashed.dump();
  EXPECT_FALSE(fs::exists(pdf));
  EXPECT_TRUE(fs::exists(home_.path() / ".Trash" / "Plan.pdf"));
  EXPECT_EQ(trashed["undo"]["kind"], "file_batch");
  EXPECT_TRUE(undone(kept));
}

}  // namespace
}  // namespace agent
