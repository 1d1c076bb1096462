#pragma once
// The text tools window: the text on top (the selection, or the front window's text), editable;
// five big buttons (summary, translation, revision, question, reply) and a row of the user's AI
// commands that send it to the core; the answer streamed into the well below. One window at a
// time; an answer belongs to the window it was asked in and is dropped once that one closed.
//
// The window's code runs on the main thread; show_selection, selection_ready and show_result
// may be called from any thread and hand their work to it, in call order.
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/backend.h"
#include "core/windows.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/screen.h"
#include "platform/kit/controls.h"
#include "platform/kit/panel.h"
#include "platform/kit/split_view.h"
#include "ui/styled_paste.h"

namespace ui {

class ResultPanel : public std::enable_shared_from_this<ResultPanel> {
 public:
  // The big buttons in order, (button title, answer title); a big button's tag is its index.
  static constexpr std::array<std::pair<std::string_view, std::string_view>, 5> ACTIONS{{
      {"Summarize", "Summary"},
      {"Translate", "Translation"},
      {"Revise", "Revision"},
      {"Ask", "Answer"},
      {"Reply", "Reply"},
  }};
  static constexpr long ASK = 3;
  static constexpr long COMMAND = 100;  // a command button's tag: COMMAND + its index
  // Key codes (with Command) of the digits 1 to 9 and the tag each presses, on any layout.
  static constexpr std::array<std::pair<int, long>, 9> BUTTONS{{
      {platform::KEY_1, 0},   {platform::KEY_2, 1},   {platform::KEY_3, 2},
      {platform::KEY_4, 3},   {platform::KEY_5, 4},   {platform::KEY_6, 100},
      {platform::KEY_7, 101}, {platform::KEY_8, 102}, {platform::KEY_9, 103},
  }};

  // ---- The window, while open
  std::shared_ptr<platform::Panel> panel;  // none once closed
  std::shared_ptr<platform::View> main;
  std::shared_ptr<_StyledPaste> selection, answer;
  std::shared_ptr<platform::TextField> answer_title, heading, hint;
  // What the empty selection well shows in its place: hidden once it holds text.
  std::shared_ptr<platform::TextField> placeholder;
  std::shared_ptr<platform::SplitView> split;
  std::shared_ptr<platform::ProgressIndicator> reading, waiting;
  std::shared_ptr<platform::View> box;
  std::shared_ptr<platform::TextField> field;
  std::vector<std::shared_ptr<platform::Button>> buttons;  // big ones, then command ones
  core::Windows::ActFunction act;
  core::Texts commands;
  std::optional<long> monitor;
  std::string kind;    // the title of the answer awaited or shown
  std::string before;  // the text that answer was asked on

  void open(const std::optional<std::string>& selected, core::Windows::ActFunction on_act,
            const core::Texts& command_names, const std::optional<std::string>& start);
  void ready(const std::string& selected, const std::optional<std::string>& start,
             const std::optional<std::string>& heading_text);
  void place_heading();
  void paint(long chosen);
  void show(const std::string& text, std::optional<bool> hebrew = std::nullopt);
  // Both wells' direction by their text (the selection's by the keyboard without letters).
  void align(std::optional<bool> hebrew = std::nullopt,
             std::shared_ptr<platform::TextView> view = nullptr);
  void direction(const std::shared_ptr<platform::TextView>& view, bool hebrew);
  void fill(const std::optional<std::string>& text);
  void partial(const std::string& text);
  void answer_text(const std::string& text);
  void wait(const std::string& title);
  void ask_box();
  void direct();
  // What the buttons send: the selection well's content, as Markdown when it is drawn styled.
  std::string shown() const;
  std::optional<platform::AppEvent> key(const platform::AppEvent& event);
  void close();

  // Actions.
  void speak();
  void ask();
  void act_on(const platform::Button& sender);
  void window_did_end_live_resize();

 private:
  std::shared_ptr<platform::Button> button_with_tag(long tag) const;
  double lift() const { return commands.empty() ? 0 : 36; }
};

// The open text window, or the last one (closed); main thread.
extern std::shared_ptr<ResultPanel> _result_panel;

void show_selection(const std::optional<std::string>& selected, core::Windows::ActFunction act,
                    const core::Texts& commands = {},
                    const std::optional<std::string>& start = std::nullopt);
void selection_ready(const std::string& selected,
                     const std::optional<std::string>& start = std::nullopt,
                     const std::optional<std::string>& heading = std::nullopt);
core::ResultFill show_result(const std::string& title);

namespace detail {
// The window's size for the saved `result_size` (a JSON [w, h] or null) on that visible frame.
platform::Rect _result_frame(const base::Json& saved, platform::Rect visible);
// The answer well's title once an answer came: for a kind other than Answer and Reply, the
// word and character counts of the text before and of the answer.
std::string _counts_title(const std::string& title, const std::string& kind,
                          const std::string& before, const std::string& answer);
// The hint line, with the commands' part when there are AI commands.
std::string _hint(bool with_commands);
// The tag of the button a title of the answer kind chooses, or none when no button has it.
std::optional<long> _tag_for(const std::string& title, std::size_t commands);
// A well reads right to left: more Hebrew letters than Latin ones, or the keyboard without
// either.
bool _right_to_left(const std::string& text, bool hebrew_keyboard);
}  // namespace detail

}  // namespace ui
