#pragma once
// The chat's result cards drawn as pictures (a rounded card with its picture on the side where
// its language starts, a title, a subtitle and a highlight), and any picture shown in the
// conversation as a run of styled text no wider than the conversation. On the main thread.
#include <memory>
#include <string>

#include "agent/cards.h"
#include "platform/kit/image.h"
#include "platform/kit/styled_text.h"

namespace ui {

// The sizes of a card, in points.
inline constexpr double CARD_PICTURE = 76;
inline constexpr double CHAT_CARD_GAP = 10;

namespace detail {
// Right to left when the card says so, else when its title and subtitle hold more Hebrew
// letters than Latin ones.
bool _card_rtl(const agent::Card& card);
// A right-to-left card's title or subtitle: each " · " piece isolated in its first strong
// direction, and every number in it isolated left to right, so that a price or a time keeps
// its order among Hebrew words.
std::string _isolated(const std::string& text);
// The card drawn `width` points wide: its height follows its lines.
std::shared_ptr<platform::Image> _card(const agent::Card& card, double width);
// The image as an attachment run, scaled down to `width` points when wider, never enlarged.
platform::AttributedString _picture(const platform::Image& image, double width,
                                    const platform::TextAttributes& attributes = {});
}  // namespace detail

}  // namespace ui
