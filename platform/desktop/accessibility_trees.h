#pragma once
// Accessibility trees as real applications build them, for the simulated Mac's tests and
// benchmarks: a browser page (headings, paragraphs of texts and links with their rectangles,
// list markers, landmarks, an article, a comments frame, a password box), Slack's and
// WhatsApp's message lists, Notification Center's banners and the menu bar's Live Activities.
#include <sys/types.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/desktop/accessibility_sim.h"

namespace platform::ax::sim {

using NodePtr = std::shared_ptr<Node>;

// ---- Pieces of any window. Each is a fresh node to add under another.
NodePtr window(const std::string& title, Rect frame = {0, 25, 1000, 700});
// An AXStaticText whose AXValue is the text, at a rectangle when given.
NodePtr static_text(const std::string& text, std::optional<Rect> rect = std::nullopt);
// A paragraph, list, landmark or frame: an element of that role and subrole.
NodePtr group(const std::string& role = "AXGroup", const std::string& subrole = "");
// An AXHeading with its level as AXValue, holding one static text.
NodePtr heading(int level, const std::string& text, std::optional<Rect> rect = std::nullopt);
// An AXLink holding one static text.
NodePtr link(const std::string& text, std::optional<Rect> rect = std::nullopt);
NodePtr list_marker(const std::string& text, std::optional<Rect> rect = std::nullopt);
// An AXWebArea with its title and address.
NodePtr web_area(const std::string& title, const std::string& url);
// A password box (AXTextField, AXSecureTextField) holding the secret.
NodePtr password_box(const std::string& secret);
// A comments frame as pages embed them: an AXIframe whose DOM identifier is "comments".
NodePtr comments_frame();

// Builds under the lock and hangs the window under the application; gives the window.
NodePtr attach_window(pid_t pid, const NodePtr& window);

// ---- An application's menu bar: menu-bar items holding a menu of items, items holding a menu
// of their own. Each item takes AXPress; a checkable one toggles its check mark when pressed.
struct MenuEntry {
  std::string title;
  std::vector<MenuEntry> items;  // a submenu
  std::string identifier;        // AXIdentifier, the action the item sends; may be empty
  bool enabled = true;
  bool checkable = false;
  bool checked = false;
  std::function<void()> on_press{};
  // The item's shortcut as the menu shows it: a character, or a glyph number for keys without
  // one (Tab, the arrows, F1...), and the modifier bits of AXMenuItemCmdModifiers (1 Shift,
  // 2 Option, 4 Control, 8 no Command). An item without a character or glyph has no shortcut.
  std::string cmd_char{};
  int cmd_glyph = 0;
  int cmd_modifiers = 0;
};
// Hangs the menu bar of these menus under the application, as its AXMenuBar; gives the bar.
NodePtr attach_menu_bar(pid_t pid, const std::vector<MenuEntry>& menus);
// The first element below root (root included) whose AXTitle is the title.
NodePtr titled(const NodePtr& root, const std::string& title);

// ---- Slack: one row of a channel's message list.
struct SlackMessage {
  std::string sender;       // the name shown before the text
  bool name_shown = true;   // a person's next message shows no name
  std::string text;         // what the row's title holds after the name
  std::string time_label;   // the time link's description ("Today at 10:05:03 AM")
};
// A Slack window whose message list (AXContentList) is described "<channel> (channel)".
NodePtr slack_window(const std::string& channel, const std::vector<SlackMessage>& messages);

// ---- WhatsApp: the chat's list, each message a static text described as the app does
// ("message from Dana, Hi there, 10:05, Received from Dana").
NodePtr whatsapp_window(const std::string& chat, const std::vector<std::string>& descriptions);

// ---- Notification Center's banners.
struct Banner {
  std::string identifier;  // AXIdentifier; may be empty
  std::string description; // "Messages, Dana, Hi there"
  std::string title, subtitle, body;
};
// Launches Notification Center (com.apple.notificationcenterui) when it is not running, and
// shows these banners in its window; gives its pid.
pid_t show_banners(const std::vector<Banner>& banners);

// ---- The menu bar's Live Activities.
struct LiveActivity {
  std::string title, description;
  std::vector<std::string> compact;  // the static texts of its compact view
};
// Launches the menu-bar agent (com.apple.MenuBarAgent) with these activities in its extras
// menu bar; gives its pid.
pid_t show_live_activities(const std::vector<LiveActivity>& activities);

}  // namespace platform::ax::sim
