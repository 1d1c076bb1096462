#pragma once
// Small text helpers every feature that talks to a model uses: the language of a text, a long
// text cut into pieces for one call each, and a reply callback that shows partial replies.
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace core {

// Raised by a reply callback to stop a reply nobody waits for any more.
struct Cancelled : std::runtime_error {
  Cancelled() : std::runtime_error("cancelled") {}
};

// The last `n` code points of s (all of it when shorter): the recent end of a conversation
// or a draft, which is what a model needs most.
std::string tail(std::string_view s, std::size_t n);
// Nothing but white space.
bool blank(std::string_view s);

// "Hebrew" when the text has a run of Hebrew-block characters and at least as many such runs
// as runs of Latin letters; otherwise "English" (also for a text without letters).
std::string _language(std::string_view text);

// Pieces of at most `size` code points that joined give the text back, each cut after the
// last "\n\n", "\n", ". " or " " lying wholly between size / 2 and size, else at size.
std::vector<std::string> _chunks(std::string_view text, std::size_t size);

// A reply callback for a caller that shows partial replies: raises Cancelled once alive()
// is false; shows the first text, then at most one text per 0.1 s (monotonic clock) except
// status lines (ending in "*"), which show at once. Safe to call from several threads.
std::function<void(const std::string&)> _streamer(std::function<void(const std::string&)> show,
                                                  std::function<bool()> alive);
}  // namespace core
