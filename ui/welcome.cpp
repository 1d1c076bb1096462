#include "ui/welcome.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "base/text.h"
#include "core/app_info.h"
#include "core/hotkeys.h"
#include "core/settings.h"
#include "platform/desktop/screen.h"
#include "platform/kit/application.h"
#include "platform/kit/fonts.h"
#include "ui/interface_language.h"
#include "ui/save_or_tell.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using detail::_rgb;

const std::map<std::string, std::string, std::less<>> KEY_SYMBOLS{
    {"shift", "\u21e7"}, {"ctrl", "\u2303"}, {"alt", "\u2325"}, {"cmd", "\u2318"}};

constexpr Color CARD_BORDER = _rgb(40, 44, 72);
constexpr Color HAIRLINE = _rgb(36, 40, 66);
constexpr Color KEY_FILL = _rgb(40, 44, 76);
constexpr Color KEY_BORDER = _rgb(74, 80, 124);
constexpr Color KEY_SHADOW = _rgb(6, 7, 16);
constexpr Color SUBTITLE_GREY = _rgb(150, 156, 190);
constexpr Color EXAMPLE_GREY = _rgb(140, 146, 180);
constexpr Color FOOTER_GREY = _rgb(120, 126, 160);

const platform::Font KEY_FONT{13, "semibold", ""};
const platform::Font KEYCAP_LABEL_FONT{10, "semibold", ""};
constexpr double CAP_GAP = 5;

std::shared_ptr<platform::Panel> _welcome_panel;  // main thread

Keycap key(std::string text) { return {Keycap::key, std::move(text)}; }
Keycap label(const std::string& english) { return {Keycap::label, tr(english)}; }

bool all_ascii(const std::string& text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (unsigned char)c < 0x80; });
}

double tall(const WelcomeCard& card) {
  return CARD_HEAD + ROW_HEIGHT * double(card.rows.size()) + CARD_FOOT;
}

}  // namespace

Keycaps keys_of(const std::string& value) {
  if (value.empty() || value == "off") return {};
  if (value == "fn") return {label("Hold"), key("\U0001F310")};
  if (core::is_combo(value)) return {key(core::hotkey_label(value))};
  const auto underscore = value.rfind('_');
  if (underscore == std::string::npos) return {};
  auto symbol = KEY_SYMBOLS.find(std::string_view(value).substr(0, underscore));
  const std::string side = value.substr(underscore + 1);
  if (symbol == KEY_SYMBOLS.end() || (side != "l" && side != "r")) return {};
  return {label(side == "l" ? "Left" : "Right"), key(symbol->second), key(symbol->second)};
}

std::vector<WelcomeCard> welcome_cards(const base::Json& s) {
  auto keys = [&](std::string_view setting) { return keys_of(core::setting_text(s, setting)); };
  auto when = [](bool on, Keycaps caps) { return on ? caps : Keycaps{}; };
  const bool chat_on = core::setting_text(s, "chat_key") != "off";
  const bool move_windows = core::setting_on(s, "move_windows");
  // The examples of a typing conversion read the same in both languages.
  std::vector<WelcomeCard> all{
      {"Typing", _rgb(96, 165, 250),
       {{when(core::setting_on(s, "auto_convert"), {key("Space")}), "Just type",
         "akuo nv \u2192 \u05e9\u05dc\u05d5\u05dd \u05de\u05d4, typos too"},
        {keys("flip_key"), "Switch Hebrew \u21c4 English",
         "nv vagv \u2192 \u05de\u05d4 \u05d4\u05e9\u05e2\u05d4"}}},
      {"AI", _rgb(167, 139, 250),
       {{keys("revise_key"), "Revise", "i relly liek it \u2192 I really like it."},
        {keys("english_key"), "Translate", "\u05ea\u05d5\u05d3\u05d4 \u05e8\u05d1\u05d4 \u2192 Thank you very much"},
        {keys("emoji_key"), "Add emoji", "we shipped it \u2192 we shipped it \U0001F389"},
        {keys("read_key"), "Any text you select", "Summarize, translate, revise, ask, reply"},
        {keys("chat_key"), "Chat with the AI", "Knows your meetings and messages"}}},
      {"Ask the chat", _rgb(45, 212, 191),
       {{keys("chat_key"), "Who do I need to answer?", "Chats waiting on you, and what you wait on"},
        {when(chat_on, {label("Chat")}), "What did I promise this week?",
         "What you said you'd do, in any app, and if it's done"},
        {when(chat_on, {label("Chat")}), "Find me a flight to Rome next month",
         "Real prices and booking links"},
        {when(chat_on, {label("Chat")}), "Remind me to call mom when I get home",
         "Rings as you arrive, on your iPhone too"},
        {when(chat_on, {label("Chat")}), "What's this error on my screen?",
         "Reads the window you're working in"}}},
      {"Voice", _rgb(244, 114, 182),
       {{keys("dictate_key"), "Dictate", "Hebrew or English, typed as you speak"},
        {{label("Meetings")}, "Record a meeting", "Its transcript, summary and action items"}}},
      {"Clipboard", _rgb(251, 191, 36),
       {{keys("clipboard_key"), "Clipboard history & snippets",
         "History, snippets, emoji. Type to search"},
        {keys("grab_key"), "Select text from the screen", "Drag over an image or a video"}}},
      {"Windows & shortcuts", _rgb(52, 211, 153),
       {{when(core::setting_on(s, "cheat_sheet"), {label("Hold"), label("Right"), key("\u2318")}),
         "The app's shortcuts", "Every menu shortcut, in any app"},
        {when(move_windows, {key("\u2303"), key("\u2190"), key("\u2303"), key("\u2192")}),
         "Move windows", "A half, then the next display"},
        {when(move_windows,
              {key("\u2303"), {Keycap::label, "+"}, label("Right"), key("\u21e7")}),
         "Maximize window", "The whole display. Again to restore"},
        {{key("\u2325"), key("\u21e7"), label("click")}, "Open in a Chrome profile",
         "On any link, in any app"}}},
  };
  std::vector<WelcomeCard> shown;
  for (auto& card : all) {
    WelcomeCard kept{tr(card.name), card.colour, {}};
    for (auto& row : card.rows)
      if (!row.keycaps.empty())
        kept.rows.push_back({std::move(row.keycaps), tr(row.title), tr(row.example)});
    if (!kept.rows.empty()) shown.push_back(std::move(kept));
  }
  return shown;
}

WelcomeLayout welcome_layout(const std::vector<WelcomeCard>& cards, double room) {
  WelcomeLayout out;
  out.columns = room >= 1300 ? 3 : 2;
  double total = 0;
  for (const auto& card : cards) total += tall(card) + CARD_GAP;
  // Each card goes to the column its middle falls in when all stand in one pile cut evenly.
  double filled = 0;
  std::vector<double> column_sum(std::size_t(out.columns), 0);
  for (const auto& card : cards) {
    const int column =
        total > 0 ? std::min(int(std::floor((filled + tall(card) / 2) * out.columns / total)),
                             out.columns - 1)
                  : 0;
    out.column_of.push_back(column);
    filled += tall(card) + CARD_GAP;
    column_sum[std::size_t(column)] += tall(card) + CARD_GAP;
  }
  out.width = out.columns == 3 ? std::min(room, 1400.0) : 900;
  out.card_width = (out.width - 2 * WELCOME_MARGIN - CARD_GAP * (out.columns - 1)) / out.columns;
  out.body = *std::max_element(column_sum.begin(), column_sum.end()) - CARD_GAP;
  out.height = CARDS_TOP + out.body + WELCOME_BOTTOM;
  return out;
}

double keycaps(const std::shared_ptr<platform::View>& view, const Keycaps& caps, double right,
               double y) {
  double x = right;
  for (auto cap = caps.rbegin(); cap != caps.rend(); ++cap) {
    if (cap != caps.rbegin()) x -= CAP_GAP;
    if (cap->kind == Keycap::key) {
      const double w = std::max(28.0, platform::fonts::width(cap->text, KEY_FONT) + 16);
      x -= w;
      auto box = detail::_box(view, x, y - 14, w, 28, 7, KEY_FILL, KEY_BORDER);
      box->layer.shadow = platform::Shadow{0.5, 0, {0, -2}, KEY_SHADOW};
      detail::_label(view, cap->text, x, y - 10, w, {13, "semibold", WHITE, true, 20});
    } else {
      const std::string text = all_ascii(cap->text) ? base::text::upper(cap->text) : cap->text;
      const double w = platform::fonts::width(text, KEYCAP_LABEL_FONT) + 4;
      x -= w;
      detail::_label(view, text, x, y - 8, w, {10, "semibold", SUBTITLE_GREY, false, 16});
    }
  }
  return x;
}

bool welcome_due() {
  const auto s = core::load_config();
  return core::setting_text(s, "welcomed") != core::VERSION;
}

void mark_welcome_shown() { save_config_or_tell({{"welcomed", std::string(core::VERSION)}}); }

std::shared_ptr<platform::Panel> welcome_panel() { return _welcome_panel; }

void show_welcome() {
  namespace app = platform::application;
  if (_welcome_panel && _welcome_panel->visible()) {
    app::activate();
    _welcome_panel->make_key_and_order_front();
    _welcome_panel->order_front_regardless();
    return;
  }
  const auto cards = welcome_cards(core::load_config());
  const auto screens = platform::visible_frames();
  const double room = screens.empty() ? NO_SCREEN_ROOM : screens.front().width - 60;
  const WelcomeLayout layout = welcome_layout(cards, room);
  const double W = layout.width, H = layout.height, cw = layout.card_width;

  auto [panel, content] = detail::_brand_panel(
      W, H, tr("How to Use Orvessa"), 64, [](platform::Rect rect, unsigned style) {
        return platform::Panel::make<KeyPanel>(rect, style);
      });
  for (auto b : {platform::WindowButton::Close, platform::WindowButton::Miniaturize,
                 platform::WindowButton::Zoom})
    panel->set_standard_button_hidden(b, true);

  detail::_label(content, tr("Orvessa is ready"), 0, H - 152, W, {26, "bold", WHITE, true});
  detail::_label(content,
                 tr("It lives in the menu bar, under the keyboard icon. Tap a key twice, quickly:"),
                 0, H - 180, W, {14, "regular", SUBTITLE_GREY, true});

  // Column by column; each column's spare height goes to its rows, so all end on one line.
  std::vector<std::shared_ptr<platform::TextField>> examples;
  for (int column = 0; column < layout.columns; ++column) {
    double sum = 0;
    std::size_t rows = 0;
    for (std::size_t i = 0; i < cards.size(); ++i)
      if (layout.column_of[i] == column) {
        sum += tall(cards[i]) + CARD_GAP;
        rows += cards[i].rows.size();
      }
    const double spare = layout.body - sum + CARD_GAP;
    const double row_height = ROW_HEIGHT + spare / double(std::max<std::size_t>(rows, 1));
    const double x = WELCOME_MARGIN + column * (cw + CARD_GAP);
    double top = CARDS_TOP;  // below the window's top
    for (std::size_t i = 0; i < cards.size(); ++i) {
      if (layout.column_of[i] != column) continue;
      const auto& card = cards[i];
      const double height = CARD_HEAD + row_height * double(card.rows.size()) + CARD_FOOT;
      detail::_box(content, x, H - top - height, cw, height, 16, CARD_FILL, CARD_BORDER);
      detail::_box(content, x + 18, H - top - 27, 8, 8, 4, card.colour);
      detail::_label(content, rtl() ? card.name : base::text::upper(card.name), x + 32,
                     H - top - 33, cw - 50, {11, "bold", card.colour});
      for (std::size_t r = 0; r < card.rows.size(); ++r) {
        const double row_top = top + CARD_HEAD + row_height * double(r);
        if (r > 0) detail::_box(content, x + 18, H - row_top - 1, cw - 36, 1, 0, HAIRLINE);
        const double middle = row_top + row_height / 2;
        const double left = keycaps(content, card.rows[r].keycaps, x + cw - 18, H - middle);
        const double band_bottom = middle + ROW_HEIGHT / 2;
        const double text_width = left - 10 - (x + 18);
        detail::_label(content, card.rows[r].title, x + 18, H - (band_bottom - 26), text_width,
                       {14, "semibold", WHITE});
        examples.push_back(detail::_label(content, card.rows[r].example, x + 18,
                                          H - (band_bottom - 8), text_width,
                                          {12, "medium", EXAMPLE_GREY}));
      }
      top += height + CARD_GAP;
    }
  }

  detail::_label(content,
                 tr("Change shortcuts, turn them off, or pick the AI model in Settings (menu bar "
                    "\u2192 Settings\u2026)."),
                 0, 70, W, {12, "regular", FOOTER_GREY, true});
  std::weak_ptr<platform::Panel> weak = panel;
  detail::_brand_button(
      content, tr("Got it"),
      [weak](platform::Button&) {
        if (auto shown = weak.lock()) shown->close();
      },
      {(W - 200) / 2, 20, 200, 42});
  if (rtl()) mirror(content);
  // An example runs from what is typed to what it becomes, so it reads left to right in both
  // languages, its arrow pointing forward, wherever the mirrored row puts it.
  for (const auto& example : examples)
    example->base_writing_direction = platform::WritingDirection::LeftToRight;

  if (!screens.empty()) {
    const auto screen = platform::screens().front();
    panel->set_frame({screen.x + (screen.width - W) / 2, screen.y + (screen.height - H) / 2, W, H});
  }
  panel->level = platform::FloatingWindowLevel;
  panel->hides_on_deactivate = false;
  app::activate();
  panel->make_key_and_order_front();
  panel->order_front_regardless();
  _welcome_panel = panel;
  // Shown counts as seen, however it is closed.
  mark_welcome_shown();
}

}  // namespace ui
