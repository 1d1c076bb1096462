#pragma once
// What the user hears and sees of dictation and meeting recording: the sounds of starting and
// stopping, and the alert when dictation could not start.
#include <optional>
#include <string_view>

namespace mac {

inline constexpr std::string_view MICROPHONE_PANE =
    "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone";

// Plays "Pop" for a start and "Bottle" for a stop, without waiting for it.
void chime(bool start);

// Queues an alert on the main thread: `code` 3 (the microphone is not allowed) offers the
// Microphone pane of System Settings; any other code, or none when vimbry could not be
// started, says dictation did not start.
void dictation_failed(std::optional<int> code);

}  // namespace mac
