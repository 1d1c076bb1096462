#pragma once
// Keeping the Mac awake with the lid closed: the system-wide power setting SleepDisabled.
namespace mac {

// True while macOS is told never to sleep, lid closed or not (`pmset -g`).
bool sleep_disabled();

// Asks for an administrator's password and sets SleepDisabled through `pmset`. True when the
// change was made; false when the user cancelled or the command failed. Blocks until the
// prompt is answered.
bool set_sleep_disabled(bool on);

}  // namespace mac
