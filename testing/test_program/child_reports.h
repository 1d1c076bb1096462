#pragma once
// A checked build's reports from the child processes the tests start: each fails the test
// during which it came (the state guard's); this is for those that come after the last test.

namespace testing {

// Tells of the reports that came after the last test, if any, and whether there were; the
// folder they came into goes.
bool child_reports_after_the_tests();

}  // namespace testing
