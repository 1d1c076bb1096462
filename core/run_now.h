#pragma once
// Running a scheduled task once now, unattended, as a task page's "run" link asks: the task
// runner gives the way to do it when it starts; until then nothing runs.
#include <functional>

namespace core {

class TextControl;

// Runs the task `number` once now on a thread of its own (its schedule unchanged) and calls
// done() on that thread when the run ends; false when there is no such task.
using RunNow = std::function<bool(TextControl& c, long long number, std::function<void()> done)>;

// Any thread; an empty runner takes the runner away.
void set_run_now(RunNow runner);
// False, running nothing, while no runner is set.
bool run_now(TextControl& c, long long number, std::function<void()> done);

}  // namespace core
