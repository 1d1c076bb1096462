#pragma once
// What a clip is, for the clipboard window's filter and the clip actions ("Track Parcel",
// "WhatsApp", "Paste as"), and the sign-in code in a notification's text.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.h"

namespace core {

// "image" for an entry with a picture, "link" for one web address (http://, https:// or
// www.), else "text". The entry is a clipboard history object with "text" or "image".
std::string clip_kind(const base::Json& entry);

// The whole text is a parcel number: UPU S10 (two capitals, nine digits, two capitals) or
// UPS ("1Z" and 16 capitals or digits).
bool tracking_number(std::string_view text);

// The digits of a phone number for a chat link, with the country code: "00" is dropped and a
// local number's leading 0 becomes Israel's 972.
std::string whatsapp_number(std::string_view phone);

// "rgb(r, g, b)" for a hexadecimal colour (#rrggbb, #rgb, or the same without "#" when it
// holds a letter a-f).
std::optional<std::string> hex_rgb(std::string_view text);

// The digits of a one-time code in a message that speaks of a code.
std::optional<std::string> sign_in_code(std::string_view text);

}  // namespace core
