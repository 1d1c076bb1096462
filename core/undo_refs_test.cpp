#include "core/undo_refs.h"

#include <gtest/gtest.h>

#include "core/app_info.h"
#include "testing/fixtures/temp_home.h"

namespace core::detail {
namespace {

using base::Json;

TEST(UndoOf, ReadsTheReferenceAToolsResultNames) {
  ::testing::TempHome home;
  const std::string doc = (home.path() / "Kelbrin Files" / "Plan 2.docx").string();
  const Json fingerprint = {{"size", 12}, {"sha256", "ab"}};
  struct Case {
    const char* tool;
    std::string result;
    std::optional<Json> undo;
  };
  const Case CASES[] = {
      {"createEvent", "Added Dentist on Tue.\nEvent id: E5A1-77:x", Json{{"kind", "event"}, {"id", "E5A1-77:x"}}},
      {"sendInvite", "Invited.\nEvent id: abc", Json{{"kind", "event"}, {"id", "abc"}}},
      {"changeEvent", "Moved.\nEvent id: E5A1", std::nullopt},
      {"createEvent", "Event id: ", std::nullopt},
      {"startGoal", "Goal started, number 4. I'll work on it.", Json{{"kind", "task"}, {"id", 4}}},
      {"scheduleTask", "Scheduled, number 12: daily at 08:00", Json{{"kind", "task"}, {"id", 12}}},
      {"undoAction", "Undone. Scheduled, number 3 again", Json{{"kind", "task"}, {"id", 3}}},
      {"scheduleTask", "Scheduled, number x", std::nullopt},
      {"makeDocument", doc + "\n", Json{{"kind", "file"}, {"id", doc}}},
      {"makeDocument", "/tmp/Plan.docx", std::nullopt},
      {"runPython", doc, std::nullopt},
      {"saveMailAttachment",
       Json{{"status", "verified"}, {"path", "/u/a.pdf"}, {"fingerprint", fingerprint}}.dump(),
       Json{{"kind", "file_result"}, {"id", "/u/a.pdf"}, {"fingerprint", fingerprint}}},
      {"exportDocument", Json{{"status", "verified"}, {"path", "/u/a.pdf"}}.dump(), std::nullopt},
      {"fileOperations", R"({"status": "verified", "undo": {"kind": "file_batch", "id": "0123456789abcdef0123456789abcdef"}})",
       Json{{"kind", "file_batch"}, {"id", "0123456789abcdef0123456789abcdef"}}},
      {"fileOperations", R"({"status": "failed", "undo": null, "reason": "Scheduled, number 4"})", std::nullopt},
      {"browserExportPDF", R"({"undo": {}, "path": "/u/p.pdf", "fingerprint": {"size": 1}})",
       Json{{"kind", "file_result"}, {"id", "/u/p.pdf"}, {"fingerprint", {{"size", 1}}}}},
      {"scheduleTask", "{not json} Scheduled, number 5", Json{{"kind", "task"}, {"id", 5}}},
      {"scheduleTask", "[1] Scheduled, number 6", Json{{"kind", "task"}, {"id", 6}}},
      {"scheduleTask", "Scheduled, number 99999999999999999999999", std::nullopt},
      {"sendEmail", "Sent.", std::nullopt},
  };
  for (const Case& c : CASES) EXPECT_EQ(_undo_of(c.tool, c.result), c.undo) << c.tool << ": " << c.result;
}

}  // namespace
}  // namespace core::detail
