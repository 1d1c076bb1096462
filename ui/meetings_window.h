#pragma once
// The meetings window: the language of the next recording and the Record/Stop button; the list
// of recorded meetings (newest first, a running recording at its head); and the chosen
// meeting's summary, transcript (growing while it is heard) and questions, with translation,
// copying, showing in the Finder, writing the summary again and deleting to the Trash. The
// recording, the files, the summary and the answers are the core's: the window shows them and
// turns clicks into calls of the controller. Closing it while a meeting records only hides it.
//
// The window's code runs on the main thread; the back end's operations at the end may be
// called from any thread and hand their work to it.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/desktop/run_loop.h"
#include "platform/kit/panel.h"
#include "platform/kit/pickers.h"
#include "platform/kit/table_view.h"
#include "platform/kit/text_view.h"

namespace core {
class TextControl;
}

namespace ui {

// The tabs of the detail area, in order.
enum MeetingTab : long { SUMMARY_TAB = 0, TRANSCRIPT_TAB = 1, ASK_TAB = 2 };

// A meeting's label: "2026-10-12 14.30.05" is "2026-10-12 14:30"; a base name not of that
// shape (a file put in the folder by hand) is shown as it is.
std::string _meeting_name(const std::string& base);

class MeetingsPanel : public std::enable_shared_from_this<MeetingsPanel> {
 public:
  struct Status {
    std::string text;
    bool failed = false;
  };
  // A question asked in this window and its answer (none while it is awaited).
  using Asked = std::pair<std::string, std::optional<std::string>>;

  // ---- State (base paths as text)
  std::vector<std::string> meetings;
  std::map<std::string, std::string> previews;
  std::map<std::string, Status> status;
  std::map<std::string, std::vector<Asked>> chats;
  std::map<std::pair<std::string, std::string>, std::string> partials;
  std::map<std::string, std::string> translations;
  bool original = true;
  std::optional<std::string> shown, live;
  std::function<void()> stop;
  double began = 0;
  std::shared_ptr<platform::RunLoop::Timer> timer;
  long guess = 0;
  std::string notes, subtitle;
  bool stopping = false;                  // Stop pressed, the recording not ended yet
  std::optional<std::string> translating;  // the meeting whose translation is being made

  // ---- Views
  std::shared_ptr<platform::Panel> panel;
  std::shared_ptr<platform::Button> record, translate, close_button, open_folder;
  std::map<std::string, std::shared_ptr<platform::Button>> buttons;  // by English title
  std::shared_ptr<platform::SegmentedControl> language, tabs;
  std::shared_ptr<platform::TableView> list;
  std::shared_ptr<platform::TextField> empty_label, title, state, question;
  std::shared_ptr<platform::TextView> summary_view, transcript_view, answers_view;
  std::shared_ptr<platform::View> summary_page, transcript_page, ask_page;

  void open();
  void reload(const std::optional<std::string>& select = std::nullopt);
  void show(const std::optional<std::string>& path);
  void paint();
  void switchTab(long tab, bool by_user = false);
  void heard(const std::string& path, const std::string& text, bool final, bool scroll = true);
  void started(const std::string& path, std::function<void()> stop_recording);
  void tick();
  void ended(const std::string& path);
  void progress(const std::string& path, int done, int total);
  void summary_partial(const std::string& path, const std::string& so_far);
  void summarized(const std::string& path, const std::optional<std::string>& error);
  void recordPressed();
  void regenerate();
  void ask();
  // The answer to a question asked here came (or failed); `answer` empty when the meeting does
  // not say.
  void answered(const std::string& path, const std::string& asked,
                const std::optional<std::string>& answer, const std::optional<std::string>& error);
  void show_answers();
  void translatePressed();
  void show_summary();
  void copyPressed();
  void revealPressed();
  void deletePressed();
  void openFolder();
  void pickLanguage();
  // Close: hides the window while a meeting records, else closes it for good.
  void close();

 private:
  // The steps of open(), in its order.
  std::shared_ptr<platform::View> build_panel(const std::weak_ptr<MeetingsPanel>& weak);
  void build_top_row(const std::shared_ptr<platform::View>& content, const std::weak_ptr<MeetingsPanel>& weak,
                     double top);
  void build_list(const std::shared_ptr<platform::View>& content, const std::weak_ptr<MeetingsPanel>& weak,
                  double well_top);
  std::shared_ptr<platform::TableSource> list_source(const std::weak_ptr<MeetingsPanel>& weak);
  void build_meeting_view(const std::shared_ptr<platform::View>& content, const std::weak_ptr<MeetingsPanel>& weak,
                          double x, double well_top);
  void build_pages(const std::shared_ptr<platform::View>& content, const std::weak_ptr<MeetingsPanel>& weak,
                   double x, double pages_top);
  void build_bottom_row(const std::shared_ptr<platform::View>& content, const std::weak_ptr<MeetingsPanel>& weak,
                        double x);
  void place_panel(const std::shared_ptr<platform::View>& content);

  std::string line_of(const std::string& path);
  void forget();
};

// The window object, or none when no window exists.
std::shared_ptr<MeetingsPanel> meetings_panel();
// Opens the window (or brings it back), lists the meetings with `select` picked and brings it
// to the front as the key window. Main thread.
std::shared_ptr<MeetingsPanel> show_meetings(const std::optional<std::string>& select = std::nullopt);
// Offers, once each, to summarize the recordings a quit cut short. Main thread.
void offer_interrupted(core::TextControl& control);

// ---- The back end's operations, from any thread.
void meeting_started(const std::string& path, std::function<void()> stop);
void meeting_heard(const std::string& path, const std::string& text, bool final);
void meeting_progress(const std::string& path, int done, int total);
void meeting_partial(const std::string& path, const std::string& notes);
void meeting_summary(const std::string& path, const std::string& notes,
                     const std::optional<std::string>& error);

}  // namespace ui
