#pragma once
// The note a tool's answer ends with when its results are shown as cards, word for word as the
// model must read it; the tools' tests compare whole answers against it.
namespace vimbry::test {

inline constexpr const char* cardsNote =
    "\n(Shown to the user as cards under your reply: answer in a sentence or two, without listing them again.)";

}  // namespace vimbry::test
