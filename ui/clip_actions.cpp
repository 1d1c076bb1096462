#include "ui/clip_actions.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <thread>

#include "agent/apple_helper.h"
#include "agent/nudge_rules.h"
#include "base/log.h"
#include "base/text.h"
#include "base/url.h"
#include "core/clip_classifiers.h"
#include "mac/chrome_menus.h"
#include "mac/event_file.h"
#include "mac/notifications.h"
#include "memory/memory.h"
#include "platform/desktop/workspace.h"
#include "platform/documents/data_detector.h"

namespace ui {
namespace {

using platform::CheckingType;

// The public pages the links open; any host that answers these paths would do.
constexpr std::string_view WHATSAPP_LINK = "https://wa.me/";
constexpr std::string_view MAPS_LINK = "https://maps.apple.com/?q=";
constexpr std::string_view WAZE_LINK = "https://waze.com/ul?navigate=yes&q=";
constexpr std::string_view TRACKING_LINK = "https://t.17track.net/en#nums=";
constexpr std::size_t NOTE_ADDRESS = 50;  // characters of the address in the travel title
constexpr std::string_view MAPS_NOT_OPENED[] = {". Maps was not opened.",
                                                ". \u05d4\u05de\u05e4\u05d5\u05ea \u05dc\u05d0 "
                                                "\u05e0\u05e4\u05ea\u05d7\u05d5."};

std::unique_ptr<platform::DataDetector> _detector;
// Main thread only, like the window that asks.
std::map<std::string, std::optional<Detection>> _detected_cache;

// Addresses and numbers in links keep their slashes, as the sites read them.
std::string encoded(std::string_view text) { return base::url::percent_encoded(text, "/_.-~"); }

void open(const std::string& link) { platform::workspace::open_url(link); }

bool one_web_address(const std::string& text) {
  const std::string lower = base::text::lower(text);
  const bool web = lower.starts_with("http://") || lower.starts_with("https://");
  return web && std::none_of(text.begin(), text.end(), [](char c) { return std::isspace((unsigned char)c); });
}

std::string call_number(const std::string& phone) {
  std::string kept;
  for (char c : phone)
    if (std::isdigit((unsigned char)c) || c == '+') kept += c;
  return kept;
}

}  // namespace

std::optional<Detection> _detected(const std::string& text) {
  const std::string trimmed = base::text::strip(text);
  if (trimmed.empty() || base::text::length(trimmed) > DETECT_MAX) return std::nullopt;
  if (auto seen = _detected_cache.find(trimmed); seen != _detected_cache.end()) return seen->second;
  std::optional<Detection> found;
  if (auto rgb = core::hex_rgb(trimmed)) {
    found = Detection{"color", *rgb};
  } else {
    if (!_detector)
      _detector = std::make_unique<platform::DataDetector>(std::vector{
          CheckingType::phone_number, CheckingType::link, CheckingType::address, CheckingType::date});
    auto match = _detector->first_match(trimmed);
    // A match counts when it covers the text, or all of it but one unit (a closing full stop).
    if (match && match->range.length >= long(base::text::u16_length(trimmed)) - 1) {
      if (match->type == CheckingType::phone_number) {
        found = Detection{"phone", match->phone_number};
      } else if (match->type == CheckingType::link && match->url.starts_with("mailto:")) {
        found = Detection{"email", match->url.substr(7)};
      } else if (match->type == CheckingType::address) {
        found = Detection{"address", trimmed};
      } else if (match->type == CheckingType::date) {
        found = Detection{"date", trimmed, match->date};
      }
    }
  }
  _detected_cache[trimmed] = found;
  return found;
}

std::vector<ClipAction> _clip_actions(const std::string& text) {
  const std::string trimmed = base::text::strip(text);
  std::vector<ClipAction> actions;
  if (one_web_address(trimmed)) {
    for (const auto& profile : mac::chrome_profiles())
      actions.push_back({"Open in Chrome as {}", profile.name,
                         [trimmed, item = profile.item] { mac::open_in_chrome(trimmed, item); }});
    return actions;
  }
  if (core::tracking_number(trimmed))
    return {{"Track Parcel", "", [trimmed] { open(std::string(TRACKING_LINK) + encoded(trimmed)); }}};
  const auto found = _detected(trimmed);
  if (!found) return actions;
  if (found->kind == "phone") {
    const std::string number = found->value;
    return {{"WhatsApp", "",
             [number] { open(std::string(WHATSAPP_LINK) + encoded(core::whatsapp_number(number))); }},
            {"Call", "", [number] { open("tel:" + call_number(number)); }}};
  }
  if (found->kind == "email") {
    const std::string address = found->value;
    return {{"Compose Email", "", [address] { open("mailto:" + address); }}};
  }
  if (found->kind == "address") {
    return {{"Travel Time", "", [trimmed] { _travel_time(trimmed); }},
            {"Open in Maps", "", [trimmed] { open(std::string(MAPS_LINK) + encoded(trimmed)); }},
            {"Open in Waze", "", [trimmed] { open(std::string(WAZE_LINK) + encoded(trimmed)); }}};
  }
  if (found->kind == "date") {
    const double date = found->date;
    return {{"Add to Calendar", "", [trimmed, date] { mac::_calendar_event(trimmed, date); }}};
  }
  return actions;
}

namespace detail {

std::pair<std::string, std::string> _travel_note(const std::string& address,
                                                 const std::string& mode, const std::string& said) {
  const std::string icon = mode == "transit"   ? "\U0001F68C"
                           : mode == "walking" ? "\U0001F6B6"
                                               : "\U0001F697";
  std::string text = base::text::strip(said);
  for (std::string_view closing : MAPS_NOT_OPENED)
    if (text.ends_with(closing)) text.resize(text.size() - closing.size());
  return {icon + " " + base::text::slice(address, 0, long(NOTE_ADDRESS)), text};
}

}  // namespace detail

void _travel_time(const std::string& address) {
  std::thread([address] {
    try {
      const std::string mode = agent::travel_mode(memory::facts());
      agent::ToolRunState state;
      const agent::OnConfirm refuse = [](const core::ConfirmRequest&) { return core::ConfirmAnswer(false); };
      const std::string said = agent::_apple_tool("getDirections", {{"to", address}, {"mode", mode}},
                                                  address, [](const std::string&) {}, refuse, state);
      const auto [title, text] = detail::_travel_note(address, mode, said);
      mac::_post(title, text);
    } catch (const std::exception& e) {
      base::log::failed("Travel time failed", e);
    }
  }).detach();
}

}  // namespace ui
