#pragma once
// The chat window: the conversation on top, the message box under it that grows with its
// text, pictures and files attached to the next message, sending, the answer shown as it
// streams in and replaced by the final one, messages typed while an answer runs, a
// conversation by voice, the Tools menu of MCP servers and skills, a new chat, and the
// conversation itself (turns, cards, the memory lines an answer used, the links under the last
// answer and the questions asked before the agent acts).
//
// The window's code runs on the main thread; the entry points (show_chat and the others at
// the end) may be called from any thread and hand their work to it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "agent/cards.h"
#include "base/json.h"
#include "core/backend_types.h"
#include "platform/kit/controls.h"
#include "platform/kit/image.h"
#include "platform/kit/panel.h"
#include "platform/kit/styled_text.h"
#include "platform/kit/table_view.h"
#include "ui/markdown_text.h"

namespace core {
class TextControl;
}
namespace mac {
struct Reading;
}

namespace ui {

// The height of the attachments strip, in points.
inline constexpr double ATTACH_ROW = 64;
// The longest a question waits for the user, in seconds.
inline constexpr double CONFIRM_WAIT = 60;
// The sidebar's width when none is saved, and the widths it may take.
inline constexpr double SIDEBAR = 300, SIDEBAR_MIN = 200, SIDEBAR_MAX = 560;

// The custom attributes that mark runs of the conversation: the action links under the last
// answer, and the memory lines shown under an open "Used …" line.
inline constexpr const char* KelbrinActions = "KelbrinActions";
inline constexpr const char* KelbrinUsed = "KelbrinUsed";

// The question waiting in the conversation.
struct Asking {
  std::function<void(core::ConfirmAnswer)> done;
  long start = 0, length = 0;  // the links' range
  std::string button;
  std::vector<std::string> choices;
  std::string cancelled;
};

// One row of the sidebar: kind "head" (text), "none" (text over hint), "task" (number, text
// over second) or "chat" (id, text).
struct SideRow {
  std::string kind;
  long long number = 0;
  std::string id, text, second;
};

class ChatPanel : public std::enable_shared_from_this<ChatPanel> {
 public:
  // ---- The window
  std::shared_ptr<platform::Panel> panel;  // none once closed
  core::ChatSend send;
  std::function<void()> new_chat;
  std::shared_ptr<platform::View> main, well, box;
  std::shared_ptr<_PageText> text;
  std::shared_ptr<platform::TextField> field;
  std::shared_ptr<platform::Button> go, attach, recent, tools, new_button;
  std::shared_ptr<platform::ProgressIndicator> spinner;
  std::shared_ptr<platform::View> strip;  // made on first use
  std::vector<std::string> pngs;
  std::vector<core::AttachedFile> docs;
  std::optional<long> monitor;
  std::optional<long> streamed;
  std::string shown, frozen;
  bool voice = false;
  long said = 0;  // characters of the answer handed to speech
  std::shared_ptr<mac::Reading> reading;
  // ---- The conversation
  std::vector<std::vector<std::string>> used;
  std::string answer;
  std::optional<Asking> asking;
  std::vector<std::string> card_buttons;

  // Builds the window, shows the chat and brings it in front.
  void open(const base::Json& history, core::ChatSend send, std::function<void()> new_chat);
  void show_history(const base::Json& history);
  void sendMessage();
  void dictated();
  void pickImage();
  // The files picked: pictures attached as pictures, the others by their text.
  void addFiles(const std::vector<std::string>& paths);
  // ⌘V: a picture on the pasteboard without text is attached; true when it was.
  bool pasted();
  void working(bool on);
  void attached(const std::shared_ptr<platform::Image>& image,
                const std::optional<core::AttachedFile>& file = std::nullopt);
  void clear_attached();
  void show_attached();
  void unattach(long position);
  void partial(const std::string& text);
  void speak_more(const std::string& text);
  std::string after_frozen(const std::string& text) const;
  void unstream();
  void reply(const std::optional<std::string>& answer, const core::Texts& used = {});
  void sources();
  void newChat();
  void restart(const base::Json& history);
  void direct();
  void fit();
  // The key monitor: none when the window took the key.
  std::optional<platform::AppEvent> key(const platform::AppEvent& event);
  void close();
  bool is_open() const { return panel != nullptr; }

  // ---- The conversation
  // who: "You", "AI" or "Task"; pictures: PNG bytes of the user's message.
  void add(const std::string& who, const std::string& text,
           const std::vector<std::string>& pictures = {});
  void add_cards(const std::vector<agent::Card>& cards);
  void add_used(const std::vector<std::string>& lines, const std::string& answer);
  void add_actions(const std::string& answer, bool rated = false);
  void remove_actions();
  void act(const std::string& action);
  void ask(const core::ConfirmRequest& request, std::function<void(core::ConfirmAnswer)> done);
  void unask(std::optional<core::ConfirmAnswer> answer = std::nullopt);
  // textView:clickedOnLink:atIndex:: true when the window took the link.
  bool clicked_on_link(const std::string& link, long index);
  // What a task page's own link does: (action, value), from the pages' side of the window.
  std::function<void(const std::string& action, const std::string& value)> task_link;

  // ---- The sidebar of tasks and saved chats, and the task pages
  std::vector<SideRow> rows;
  std::shared_ptr<platform::TableView> table;
  std::shared_ptr<platform::View> side, side_grip, side_heading;
  std::shared_ptr<platform::Button> side_new;
  std::optional<long long> shown_task;

  void build_sidebar(const std::shared_ptr<platform::View>& root, double height);
  void lay_out();
  void toggleSidebar();
  void resize_sidebar(double width);
  void reload_sidebar();
  void pickChat();
  // The row holding a clicked pencil or trash button, or the right-clicked row.
  void editTask(long row);
  void delete_row(long row);
  void clearChats();
  // Delete and Forward Delete while the sidebar's table has the keyboard; true when taken.
  bool sidebar_key(const platform::AppEvent& event);
  bool validateMenuItem(const platform::MenuItem& item) const;
  void show_task(long long number, const std::string& note = "");
  // What a task page's link does (the default of `task_link`).
  void open_task_link(const std::string& action, const std::string& value);

 private:
  void append(const platform::AttributedString& text);
  void scroll_to_end();
  void toggle_used(long index, long n);
  void card_button(long n);
  bool waiting_for_answer() const;
  void send_again(const std::string& message);
};

// ---- Module state and the back end's operations, from any thread.

// The chat window object, or none before the first opening; its panel is none once closed.
std::shared_ptr<ChatPanel> chat_panel();
// Whether a message was sent and its answer has not come yet.
bool chat_answer_pending();

// The controller the window's links and menus act on: the one the menu bar runs with, unless
// one is given here (none gives the menu bar's back).
void use_controller(std::shared_ptr<core::TextControl> controller);

void show_chat(const base::Json& history, core::ChatSend send, std::function<void()> new_chat);
void chat_partial(const std::string& text);
void chat_reply(const std::optional<std::string>& answer, const core::Texts& used = {});
// Blocks the calling thread (never the main one) until the user answers, at most
// CONFIRM_WAIT seconds of base::clock(); false at once when no window is open.
core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& request);
void dictated();
// Whether the chat window shows its sidebar (from its button; for the rest of the run).
bool sidebar_shown();
// The scheduled tasks changed: the sidebar of an open chat window lists them again.
void tasks_changed();

}  // namespace ui
