#pragma once
// The how-to walkthrough "How to Use Orvessa": cards of what each shortcut does, each shown as
// the user's settings have it, laid out in two or three columns of even height. Shown once on
// a fresh install and once after each update, and at any time from the menu. On the main
// thread.
#include <memory>
#include <string>
#include <vector>

#include "base/json.h"
#include "ui/window_look.h"

namespace platform {
class Panel;
class View;
}  // namespace platform

namespace ui {

// A keycap: drawn as a raised key, or a small word beside the keys.
struct Keycap {
  enum Kind { key, label } kind;
  std::string text;
  bool operator==(const Keycap&) const = default;
};
using Keycaps = std::vector<Keycap>;

struct WelcomeRow {
  Keycaps keycaps;
  std::string title;
  std::string example;
};

struct WelcomeCard {
  std::string name;
  platform::Color colour;
  std::vector<WelcomeRow> rows;
};

// Row and card sizes, in points.
inline constexpr double ROW_HEIGHT = 52;
inline constexpr double CARD_HEAD = 40;
inline constexpr double CARD_FOOT = 10;
inline constexpr double CARD_GAP = 14;
inline constexpr double WELCOME_MARGIN = 28;
inline constexpr double CARDS_TOP = 196;
inline constexpr double WELCOME_BOTTOM = 110;
inline constexpr double NO_SCREEN_ROOM = 1400;

// The keycaps of a shortcut setting's value: none for "off", Hold 🌐 for "fn", the combination's
// label, or Left/Right and the modifier's symbol twice for a double tap.
Keycaps keys_of(const std::string& value);

// The cards under these settings, in order, with their rows' texts in the interface language;
// rows without keycaps and cards without rows left out.
std::vector<WelcomeCard> welcome_cards(const base::Json& settings);

// Where each card goes and how big the window is, for a room of that width.
struct WelcomeLayout {
  int columns = 2;
  std::vector<int> column_of;  // per card
  double width = 0, height = 0;
  double card_width = 0;
  double body = 0;  // the tallest column
};
WelcomeLayout welcome_layout(const std::vector<WelcomeCard>& cards, double room);

// Lays the keycaps out leftwards from `right`, centred on the line `y`, the last rightmost;
// the left edge of the leftmost.
double keycaps(const std::shared_ptr<platform::View>& view, const Keycaps& caps, double right,
               double y);

// True when the walkthrough was not yet shown for this version.
bool welcome_due();
// Records this version as shown.
void mark_welcome_shown();
// Shows the walkthrough, or brings the open one to the front.
void show_welcome();
// The walkthrough's panel while it exists, else none.
std::shared_ptr<platform::Panel> welcome_panel();

}  // namespace ui
