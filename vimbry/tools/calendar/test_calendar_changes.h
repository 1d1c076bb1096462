#pragma once
// The calendar tools that change things, tested in a streamed chat: a tool call runs with the
// user's answer to its confirmation already in the input (or with the input at its end, so an
// unexpected question is refused rather than waited for), and what the tool wrote is read
// back. osascript is a fake that logs its arguments.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/text.h"
#include "platform/stores/event_kit.h"
#include "testing/fake_programs.h"
#include "vimbry/test_pipes.h"
#include "vimbry/tools/calendar/test_calendar.h"

namespace vimbry::calendar {

struct ToolRun {
  std::string result;
  std::vector<base::Json> lines;  // the status and confirmation lines, in order

  // The confirmations asked, each {"title", "details", "button"}.
  std::vector<base::Json> questions() const {
    std::vector<base::Json> asked;
    for (const auto& line : lines) {
      if (line.contains("confirm")) asked.push_back(line["confirm"]);
    }
    return asked;
  }
};

class CalendarChangeTest : public CalendarTest {
 protected:
  void SetUp() override {
    CalendarTest::SetUp();
    arguments({"--chat", "--stream"});
  }

  // Runs the call; `answer` is the user's line to a confirmation ("yes" allows).
  static ToolRun running(const std::function<std::string()>& call, std::optional<std::string> answer = std::nullopt) {
    LinePipes pipes;
    if (answer) pipes.give(*answer + "\n");
    pipes.endInput();
    ToolRun run{call(), {}};
    for (const auto& line : base::text::split(pipes.written(), "\n")) {
      if (!line.empty()) run.lines.push_back(base::parse_json(line));
    }
    return run;
  }

  // Every event the fixture calendar holds in the days around the case's moment.
  std::vector<platform::eventkit::Event> stored() const {
    return platform::eventkit::EventStore().events(at(2026, 2, 1), at(2026, 5, 1));
  }

  ::testing::FakePrograms& fakes() { return fakes_.in(root); }

 private:
  ::testing::FakeProgramsOf fakes_;
};

}  // namespace vimbry::calendar
