#pragma once
// Settings: one modal window whose ten pages, chosen in a sidebar, edit copies of the settings;
// Save writes them (the settings file, the keychain, the snippets file, the login item and
// VS Code's setting), Cancel drops every edit. The Permissions and Statistics pages read the
// system live, and the page buttons that say what they do act at once, whatever button ends
// the dialog. The tables come as views with their rows held here; their sources fill and edit
// those rows. Main thread, apart from the live readings' own threads.
#include <array>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "platform/kit/controls.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/panel.h"
#include "platform/kit/pickers.h"
#include "platform/kit/styled_text.h"
#include "platform/kit/table_view.h"
#include "ui/markdown_text.h"

namespace ui {

class _ShortcutList;
class AppList;
class CommandList;
class DetailList;
class McpList;
class SkillList;

// The pages, in order, by their English labels.
inline constexpr std::array<std::string_view, 10> SETTINGS_PAGES{
    "General",    "Typing",  "Shortcuts", "AI",          "Assistant",
    "Clipboard",  "Exceptions", "Privacy", "Permissions", "Statistics"};

// The settings of the shortcut keys, as the Shortcuts page saves them.
inline constexpr std::array<std::string_view, 9> SHORTCUT_SETTINGS{
    "revise_key", "read_key",  "english_key",   "flip_key", "emoji_key",
    "chat_key",   "dictate_key", "clipboard_key", "grab_key"};

// The keys Save writes, merged over the file as it is then.
inline constexpr std::array<std::string_view, 42> SAVED_KEYS{
    "auto_convert",      "auto_spell",       "auto_capitalize",   "spell_mode",
    "move_windows",      "revise_key",       "read_key",          "english_key",
    "flip_key",          "emoji_key",        "chat_key",          "dictate_key",
    "clipboard_key",     "grab_key",         "dictate_english",   "clipboard_paste",
    "cheat_sheet",       "keep_typing",      "clipboard_history", "copy_codes",
    "remember_messages", "watch_screen",     "remember_sources",  "nudges",
    "ask_every_action",  "commands",         "clipboard_size",    "vendor",
    "url",               "toolbar",          "autocomplete",      "ai_complete",
    "inline_math",       "autocomplete_ms",  "model",             "monthly_token_cap",
    "english_apps",      "off_apps",         "dictionary",        "mcp_servers",
    "mcp_ask",           "language"};

inline constexpr std::string_view PERMISSION_SCHEME = "kelbrin-permission:";
inline constexpr double PERMISSIONS_SECOND_LOOK = 15;  // seconds after a permission's click

// A table of a page as drawn: its scroll view, the table, its column headers, the +/− under it
// and the buttons beside that. `add_or_remove` is the source's answer to the +/− (segment 0
// adds, 1 removes); the source gives the buttons their actions.
struct SettingsTable {
  struct Column {
    std::string title;
    double width;
    std::string identifier;
    bool editable = true;
    bool check_box = false;
  };
  std::vector<Column> columns;
  std::shared_ptr<platform::ScrollView> scroll;
  std::shared_ptr<platform::TableView> table;
  std::vector<std::shared_ptr<platform::TextField>> headers;
  std::shared_ptr<platform::SegmentedControl> plus_minus;
  std::vector<std::shared_ptr<platform::Button>> buttons;
  std::function<void(long segment)> add_or_remove;
};

// One non-empty line of a text storage: where it starts, its length (UTF-16 units) and its
// paragraph style.
struct LineStyle {
  long start = 0, length = 0;
  platform::ParagraphStyle style;
};
std::vector<LineStyle> _paragraph_styles(const platform::AttributedString& storage);
// The permission report drawn for the Permissions page.
platform::AttributedString _permissions_page(const std::string& report);

class SettingsWindow : public std::enable_shared_from_this<SettingsWindow> {
 public:
  // ---- What the dialog holds while open, rebuilt at each opening.
  base::Json config;  // the settings as read at opening
  std::shared_ptr<platform::Panel> panel;
  std::shared_ptr<platform::TabView> settings_tabs;
  std::vector<std::shared_ptr<platform::Button>> settings_sidebar;
  long shortcuts_item = 2, permissions_item = 8, health_item = 9;

  // General
  std::shared_ptr<platform::PopUpButton> language;
  std::shared_ptr<platform::Button> login_box, toolbar_box, vscode_box;
  std::shared_ptr<platform::PopUpButton> toolbar_pop_up;
  // Every check box that edits a boolean setting, by its key.
  std::map<std::string, std::shared_ptr<platform::Button>, std::less<>> boxes;
  // Typing
  std::shared_ptr<platform::PopUpButton> spell_pop_up;
  std::shared_ptr<platform::TextField> pause_label;
  std::shared_ptr<platform::Stepper> pause_stepper;
  // Shortcuts
  base::Json shortcut_settings;  // each of SHORTCUT_SETTINGS to its value
  SettingsTable shortcut_list;
  std::shared_ptr<_ShortcutList> shortcut_source;
  std::shared_ptr<platform::TextField> shortcut_note;
  // While a shortcut is being recorded: the key monitor and the row's pop-up.
  struct Recorder {
    long monitor = 0;
    std::shared_ptr<platform::PopUpButton> popup;
  };
  std::optional<Recorder> recorder;
  // AI
  std::shared_ptr<platform::PopUpButton> vendor_pop_up;
  std::shared_ptr<platform::TextField> url_field, model_field, cap_field;
  std::shared_ptr<platform::SecureTextField> key_field;
  std::shared_ptr<platform::TextField> apple_note;
  std::vector<std::shared_ptr<platform::View>> endpoint_views;  // hidden for Apple
  base::Json commands;  // the user's commands: {"name", "prompt", "key"}
  SettingsTable commands_table;
  std::shared_ptr<CommandList> command_list;
  // Assistant
  base::Json mcp;  // {"name", "url"}
  std::vector<std::string> mcp_opened;  // the servers' URLs at opening
  SettingsTable mcp_table, skills;
  std::shared_ptr<McpList> mcp_list;
  std::shared_ptr<SkillList> skill_list;
  // Clipboard
  std::shared_ptr<platform::TextField> size_field;
  base::Json details;  // the snippet rows
  SettingsTable details_table;
  std::shared_ptr<DetailList> detail_list;
  // Exceptions: lists of names or words
  base::Json apps, off_apps, dictionary;
  SettingsTable apps_table, off_apps_table, dictionary_table;
  std::shared_ptr<AppList> apps_list, off_apps_list, dictionary_list;
  // Privacy
  std::shared_ptr<platform::Button> debug_box;
  // Permissions and Statistics
  std::shared_ptr<_PageText> permissions_text, health_text;

  // ---- settings: and the delegate's other actions.
  // Opens the dialog on the page the app delegate's settings_tab names (else General), unless
  // a modal window or alert is up, which is brought forward instead; returns once it closes.
  void settings();
  void pickTab(platform::Button& sender);
  void tabView_didSelectTabViewItem(long index);
  void pickVendor();
  void stepPause();
  void endSettings(platform::Button& sender);
  // The Save steps, in order; false, the user told, when the settings or the snippets could
  // not be written (the steps after it are not taken).
  bool save();

  // ---- The shortcut editor.
  // The selected row's note under the table, or nothing.
  void refresh_shortcut_editor();
  // The row's setting takes the value; the table shows it.
  void store_shortcut(long index, const std::string& value);
  // Fills a row's pop-up (its tag is the row) from the values now held.
  void fill_keys(platform::PopUpButton& popup);
  // A pop-up's pick: a value is stored; "Record Shortcut…" records the next key combination.
  void pickKey(platform::PopUpButton& sender);
  // Ends a recording under way, its pop-up showing the value stored; the key filter runs
  // combinations again.
  void stop_recording();

  // ---- The live pages and the page buttons.
  void fillHealth(const std::string& report);
  void fillPermissions(const std::string& report);
  void refresh_permissions();
  // A link clicked in the Permissions text: true when it was a permission's.
  bool textView_clickedOnLink(const std::string& link);
  void chooseNudges();
  void clearClipboard();
  void showMessages();
  void forgetMessages();
  void toggleDebug();
  void showActions();
  void resetAllowed();

 private:
  void build();
  void build_general(const std::shared_ptr<platform::View>& page);
  void build_typing(const std::shared_ptr<platform::View>& page);
  void build_shortcuts(const std::shared_ptr<platform::View>& page);
  void build_ai(const std::shared_ptr<platform::View>& page);
  void build_assistant(const std::shared_ptr<platform::View>& page);
  void build_clipboard(const std::shared_ptr<platform::View>& page);
  void build_exceptions(const std::shared_ptr<platform::View>& page);
  void build_privacy(const std::shared_ptr<platform::View>& page);
  void build_permissions(const std::shared_ptr<platform::View>& page);
  void build_statistics(const std::shared_ptr<platform::View>& page);
  void build_window(long page);
  // Statistics and Permissions read anew, "Checking…" meanwhile.
  void fill_live_page(long index);
  base::Json saved_values() const;
};

// The dialog while it is open, else none. Main thread.
std::shared_ptr<SettingsWindow> settings_window();
// settings: of the app delegate. Main thread.
void open_settings();

}  // namespace ui
