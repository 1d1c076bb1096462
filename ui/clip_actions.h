#pragma once
// What a clip is (a phone number, an e-mail address, a street address, a date, a colour) and
// what the clipboard window offers to do with it: WhatsApp, a call, an e-mail, the travel time,
// maps, the calendar, parcel tracking, a link in one of Chrome's profiles. On the main thread.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

inline constexpr std::size_t DETECT_MAX = 300;  // characters; longer texts are never detected

struct Detection {
  std::string kind;   // "phone", "email", "address", "date", "color"
  std::string value;  // the number, the address, the trimmed text, "rgb(r, g, b)"
  double date = 0;    // for a date: epoch seconds
  bool operator==(const Detection&) const = default;
};

// What the trimmed text is when the whole of it is one such thing; cached by the text for the
// life of the process, as the window asks again at every redraw of a row.
std::optional<Detection> _detected(const std::string& text);

struct ClipAction {
  std::string title;  // English, shown through tr; "{}" filled with `fill` after the lookup
  std::string fill;
  std::function<void()> act;
};

// The actions for a clip's text, in the order offered; none for most texts.
std::vector<ClipAction> _clip_actions(const std::string& text);

// The route to the address by the user's usual way of getting about, worked out on a thread
// of its own and shown as a notification.
void _travel_time(const std::string& address);

namespace detail {
// The notification's title and text for a route asked for the address in that mode, from what
// the directions tool said.
std::pair<std::string, std::string> _travel_note(const std::string& address,
                                                 const std::string& mode, const std::string& said);
}  // namespace detail

}  // namespace ui
