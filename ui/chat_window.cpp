#include "ui/chat_window.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "agent/chat_control.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/read_aloud.h"
#include "core/text_helpers.h"
#include "mac/dispatch.h"
#include "mac/file_text.h"
#include "mac/screenshot.h"
#include "mac/speech.h"
#include "mac/tray.h"
#include "platform/desktop/key_codes.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/screen.h"
#include "platform/kit/application.h"
#include "platform/kit/cursor.h"
#include "platform/kit/image_drawing.h"
#include "platform/kit/menu.h"
#include "platform/kit/open_panel.h"
#include "ui/app_delegate.h"
#include "ui/chat_screen.h"
#include "ui/chat_window_detail.h"
#include "ui/interface_language.h"
#include "ui/open_windows.h"
#include "ui/pictures.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::Rect;
using detail::_IMAGE;
using detail::_add_grip;
using detail::_box;
using detail::_controller;
using detail::_dark_panel;
using detail::_edit_key;
using detail::_follow_keyboard;
using detail::_hide_app;
using detail::_in_dock;
using detail::_input_field;
using detail::_label;
using mac::_png;
using detail::_rgb;
using detail::_symbol;
using detail::_tinted_button;
using detail::_visible_frame_under_pointer;

constexpr double CHAT_WIDTH = 720, CHAT_HEIGHT = 620;
constexpr double BOX_X = 16, BOX_Y = 44, CHAT_BOX_HEIGHT = 52, WELL_Y = 108, WELL_GAP = 12;
constexpr double FIELD_X = 48, FIELD_Y = 15, CHAT_LINE = 22, TALLEST = 124;
constexpr double TILE = 56, DOC_TILE = 180, TILE_GAP = 8;
constexpr Color TINT = _rgb(150, 156, 190);
constexpr Color TILE_FILL = _rgb(32, 35, 62);
constexpr double LISTEN_STEP = 0.2, DICTATED_WAIT = 0.4;

constexpr std::string_view PICTURE_TYPES[] = {".png", ".jpg", ".jpeg", ".heic",
                                              ".gif", ".tiff", ".webp", ".bmp"};

using platform::KEY_ESCAPE;
using platform::KEY_N;
using platform::KEY_V;

// Main thread only.
std::shared_ptr<ChatPanel> _chat_panel;
std::atomic<bool> _answer_pending{false};  // read off the main thread

std::mutex controller_mu;
std::shared_ptr<core::TextControl> given_controller;

bool is_picture(const std::string& path) {
  const std::string ext = base::text::lower(std::filesystem::path(path).extension().string());
  return std::find(std::begin(PICTURE_TYPES), std::end(PICTURE_TYPES), ext) !=
         std::end(PICTURE_TYPES);
}

// The last end of a sentence at or after `from` (code points): the stop of ". ", "! " or "? ",
// or a line break; none when there is none.
std::optional<std::size_t> sentence_end(const std::u32string& text, std::size_t from) {
  std::optional<std::size_t> found;
  for (std::size_t i = from; i < text.size(); ++i) {
    const char32_t c = text[i];
    if (c == U'\n' ||
        ((c == U'.' || c == U'!' || c == U'?') && i + 1 < text.size() && text[i + 1] == U' '))
      found = i;
  }
  return found;
}

using mac::_on_main;

}  // namespace

namespace detail {

const base::Regex& _IMAGE() {
  static const base::Regex re(R"re(!\[[^\]]*\]\(([^)\s]*)\))re");
  return re;
}

std::shared_ptr<platform::Button> _tinted_button(const std::shared_ptr<platform::View>& view,
                                                 Rect frame, const std::string& title,
                                                 std::shared_ptr<platform::Image> image,
                                                 Color tint, const std::string& tip) {
  auto button = platform::Button::make(frame);
  button->title = title;
  button->image = std::move(image);
  button->bordered = false;
  button->title_color = tint;
  button->tool_tip = tip;
  view->add_subview(button);
  return button;
}

std::shared_ptr<core::TextControl> _controller() {
  {
    std::lock_guard lock(controller_mu);
    if (given_controller) return given_controller;
  }
  auto* c = mac::control();
  return c ? c->shared_from_this() : nullptr;
}

}  // namespace detail

void use_controller(std::shared_ptr<core::TextControl> controller) {
  std::lock_guard lock(controller_mu);
  given_controller = std::move(controller);
}

std::shared_ptr<ChatPanel> chat_panel() { return _chat_panel; }

bool chat_answer_pending() { return _answer_pending.load(); }

// ---- Opening and layout

void ChatPanel::open(const base::Json& history, core::ChatSend on_send,
                     std::function<void()> on_new) {
  send = std::move(on_send);
  new_chat = std::move(on_new);
  Rect area = _visible_frame_under_pointer();
  // No screen known: the window's own size.
  if (area.width <= 0 || area.height <= 0) area = Rect{0, 0, CHAT_WIDTH, CHAT_HEIGHT};
  const double W = std::min(CHAT_WIDTH, area.width), H = std::min(CHAT_HEIGHT, area.height);

  auto delegate = std::make_shared<platform::WindowDelegate>();
  std::weak_ptr<ChatPanel> weak = weak_from_this();
  delegate->window_will_close = [weak] {
    if (auto self = weak.lock()) self->close();
  };
  auto [window, content] = _dark_panel(delegate, W, H);
  window->hides_on_deactivate = false;
  window->identifier = "chat";  // a dark panel has no title to name it by
  panel = window;

  main = platform::View::make({0, 0, W, H});
  main->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  content->add_subview(main);

  recent = _tinted_button(main, {16, H - 40, 30, 26}, "", _symbol("sidebar.left", 16), TINT,
                         tr("Recent"));
  recent->autoresizing_mask = platform::ViewMinYMargin;
  recent->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->toggleSidebar();
  };
  auto heading = _label(main, tr("Chat"), 54, H - 41, 200, {17, "semibold", WHITE, false, 24});
  heading->autoresizing_mask = platform::ViewMinYMargin;
  tools = _tinted_button(main, {W - 226, H - 40, 80, 26}, tr("Tools \u25BE"), nullptr, TINT, "");
  tools->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
  tools->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->sources();
  };
  new_button = _tinted_button(main, {W - 136, H - 40, 120, 26}, tr("New chat"), nullptr, TINT, "");
  new_button->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
  new_button->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->newChat();
  };

  well = _box(main, 16, WELL_Y, W - 32, H - 48 - WELL_Y, 12, INPUT_WELL);
  well->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  auto scroll = platform::ScrollView::make(well->bounds());
  scroll->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  scroll->has_vertical_scroller = true;
  scroll->draws_background = false;
  text = _PageText::make();
  text->set_frame(well->bounds());
  text->autoresizing_mask = platform::ViewWidthSizable;
  text->editable = false;
  text->draws_background = false;
  text->rich_text = true;
  text->text_container_inset = {14, 14};
  text->selected_background = _rgb(64, 98, 214);
  text->link_color = _rgb(130, 136, 170);
  text->link_cursor = platform::cursor::PointingHand;
  text->on_click_link = [weak](const std::string& link, long index) {
    auto self = weak.lock();
    return self && self->clicked_on_link(link, index);
  };
  scroll->set_document_view(text);
  well->add_subview(scroll);

  const double B = W - 32;
  box = platform::View::make({BOX_X, BOX_Y, B, CHAT_BOX_HEIGHT});
  box->autoresizing_mask = platform::ViewWidthSizable | platform::ViewMaxYMargin;
  main->add_subview(box);
  field = _input_field(box, B);
  box->layer.corner_radius = CHAT_BOX_HEIGHT / 2;
  field->set_frame({FIELD_X, FIELD_Y, B - 100, CHAT_LINE});
  field->action = [weak](platform::TextField&) {
    if (auto self = weak.lock()) self->sendMessage();
  };
  field->on_change = [weak](platform::TextField&) {
    if (auto self = weak.lock()) self->direct();
  };
  attach = _tinted_button(box, {10, 10, 32, 32}, "", _symbol("plus", 17), TINT,
                         tr("Add an image or a file"));
  attach->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->pickImage();
  };
  go = _tinted_button(box, {B - 44, 10, 32, 32}, "", _symbol("arrow.up.circle.fill", 26), WHITE,
                     tr("Send"));
  go->autoresizing_mask = platform::ViewMinXMargin;
  go->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->sendMessage();
  };
  spinner = platform::ProgressIndicator::make({B - 40, 14, 24, 24});
  spinner->displayed_when_stopped = false;
  spinner->hidden = true;
  spinner->autoresizing_mask = platform::ViewMinXMargin;
  box->add_subview(spinner);

  auto hint = _label(main, tr("\u21A9 send   hold \U0001F310 speak   \u2318N new chat   esc close"),
                     20, 16, W - 32, {11, "regular", PLACEHOLDER_GREY, false, 16});
  hint->autoresizing_mask = rtl() ? platform::ViewMinXMargin : platform::ViewMaxXMargin;

  if (rtl()) mirror(main);
  task_link = [weak](const std::string& action, const std::string& value) {
    if (auto self = weak.lock()) self->open_task_link(action, value);
  };
  build_sidebar(content, H);
  const double full = W + (sidebar_shown() ? side->frame().width : 0);
  panel->set_frame({0, 0, full, H});
  lay_out();
  _add_grip(content, full);
  show_history(history);
  direct();
  panel->set_frame({area.x + (area.width - full) / 2, area.y + (area.height - H) / 2, full, H});

  monitor = platform::application::add_local_key_monitor(
      [weak](const platform::AppEvent& event) -> std::optional<platform::AppEvent> {
        auto self = weak.lock();
        return self ? self->key(event) : std::optional(event);
      });
  set_open_window(MainWindow::chat, panel);
  _in_dock(true);
  platform::application::activate();
  panel->make_key_and_order_front();
  panel->make_first_responder(field);
}

void ChatPanel::show_history(const base::Json& history) {
  text->set_attributed_string({});
  used.clear();
  std::string last;
  for (const auto& turn : history) {
    if (!turn.is_array() || turn.size() < 2) continue;
    const std::string message = turn[0].is_string() ? turn[0].get<std::string>() : "";
    last = turn[1].is_string() ? turn[1].get<std::string>() : "";
    add("You", message);
    add("AI", last);
  }
  if (!history.empty()) add_actions(last);
}

void ChatPanel::fit() {
  if (!box) return;
  platform::TextLook look;
  look.font = field->font;
  const std::string typed = field->string_value();
  double height =
      typed.empty() ? CHAT_LINE : platform::fonts::wrapped_height(typed, look, field->frame().width);
  height = std::clamp(height, CHAT_LINE, TALLEST);
  const double strip_height = pngs.empty() && docs.empty() ? 0 : ATTACH_ROW;
  const double box_height = CHAT_BOX_HEIGHT + (height - CHAT_LINE) + strip_height;
  Rect b = box->frame();
  if (b.height == box_height) return;
  box->set_frame({b.x, BOX_Y, b.width, box_height});
  Rect f = field->frame();
  field->set_frame({f.x, FIELD_Y, f.width, height});
  if (strip) {
    Rect s = strip->frame();
    strip->set_frame({s.x, FIELD_Y + height, s.width, s.height});
  }
  Rect w = well->frame();
  const double top = w.y + w.height;
  const double bottom = BOX_Y + box_height + WELL_GAP;
  well->set_frame({w.x, bottom, w.width, top - bottom});
}

void ChatPanel::direct() {
  _follow_keyboard(field, "Message Orva\u2026");
  fit();
}

// ---- Attachments

void ChatPanel::pickImage() {
  platform::OpenPanel dialog;
  dialog.allows_multiple_selection = true;
  auto picked = platform::run_open_panel(dialog);
  if (picked) addFiles(*picked);
  if (panel) panel->make_first_responder(field);
}

void ChatPanel::addFiles(const std::vector<std::string>& paths) {
  std::vector<std::string> unread;
  for (const auto& path : paths) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (is_picture(path)) {
      attached(platform::Image::from_file(path));
      continue;
    }
    auto read = mac::_file_text(path);
    if (read && !core::blank(*read))
      attached(nullptr, core::AttachedFile{name, *read});
    else
      unread.push_back(name);
  }
  if (!unread.empty())
    mac::_ask(tr("Can't read this file") + ": " + base::text::join(unread, ", "),
                      tr("Images, PDFs, Word, RTF, HTML and text files can be attached."),
                      {tr("OK")});
}

bool ChatPanel::pasted() {
  namespace pb = platform::pasteboard;
  if (pb::string_for_type()) return false;
  for (const char* type : {pb::TypePNG, pb::TypeTIFF}) {
    auto bytes = pb::data_for_type(type);
    if (!bytes) continue;
    if (auto image = platform::Image::from_data(*bytes)) {
      attached(image);
      return true;
    }
  }
  return false;
}

void ChatPanel::attached(const std::shared_ptr<platform::Image>& image,
                         const std::optional<core::AttachedFile>& file) {
  if (image) {
    if (image->best_representation()) pngs.push_back(_png(*image));
  } else if (file) {
    docs.push_back(*file);
  } else {
    pngs.clear();
    docs.clear();
  }
  show_attached();
}

void ChatPanel::clear_attached() { attached(nullptr); }

void ChatPanel::show_attached() {
  const double B = box->frame().width;
  if (!strip) {
    strip = platform::View::make({12, 37, B - 24, ATTACH_ROW});
    strip->autoresizing_mask = platform::ViewWidthSizable;
    strip->wants_layer = true;
    strip->layer.masks_to_bounds = true;
    box->add_subview(strip);
  }
  for (auto view : std::vector(strip->subviews())) view->remove_from_superview();
  std::weak_ptr<ChatPanel> weak = weak_from_this();
  const double width = strip->frame().width;
  double x = 0;
  long position = 0;
  auto tile = [&](double tile_width) {
    const double at = rtl() ? width - x - tile_width : x;
    x += tile_width + TILE_GAP;
    auto view = _box(strip, at, 4, tile_width, TILE, 10, TILE_FILL);
    view->layer.masks_to_bounds = true;
    return view;
  };
  // The remove button goes over the tile's content, so it is added last.
  auto removable = [&](const std::shared_ptr<platform::View>& view) {
    const double tile_width = view->frame().width;
    auto remove = _tinted_button(view, {tile_width - 20, 36, 18, 18}, "",
                                _symbol("xmark.circle.fill", 14), _rgb(225, 228, 245), tr("Remove"));
    remove->wants_layer = true;
    remove->layer.background = INPUT_WELL;
    remove->layer.corner_radius = 9;
    remove->tag = position++;
    remove->action = [weak](platform::Button& b) {
      if (auto self = weak.lock()) self->unattach(b.tag);
    };
  };
  for (const auto& png : pngs) {
    auto view = tile(TILE);
    auto picture = platform::ImageView::make({0, 0, TILE, TILE});
    picture->image = platform::Image::from_data(png);
    view->add_subview(picture);
    removable(view);
  }
  for (const auto& [name, content] : docs) {
    auto view = tile(DOC_TILE);
    auto icon = platform::ImageView::make({10, 16, 18, 18});
    icon->image = _symbol("doc.text.fill", 18);
    icon->content_tint_color = _rgb(120, 150, 240);
    view->add_subview(icon);
    const std::string ext = std::filesystem::path(name).extension().string();
    auto title = _label(view, name, 36, 28, DOC_TILE - 36 - 22, {12, "regular", _rgb(205, 208, 228)});
    title->truncates_tail = false;
    title->truncates_middle = true;
    _label(view, ext.size() > 1 ? base::text::upper(ext.substr(1)) : tr("File"), 36, 12,
           DOC_TILE - 36 - 22, {10, "regular", _rgb(130, 136, 170)});
    removable(view);
  }
  strip->hidden = pngs.empty() && docs.empty();
  fit();
}

void ChatPanel::unattach(long position) {
  if (position < 0) return;
  if (position < long(pngs.size()))
    pngs.erase(pngs.begin() + position);
  else if (position - long(pngs.size()) < long(docs.size()))
    docs.erase(docs.begin() + (position - long(pngs.size())));
  show_attached();
}

// ---- Sending and answers

void ChatPanel::sendMessage() {
  const std::string message = base::text::strip(field->string_value());
  const std::vector<std::string> pictures = pngs;
  const std::vector<core::AttachedFile> documents = docs;
  std::optional<core::ScreenRecord> screen;
  if (auto context = chat_screen(); context && !message.empty() && about_screen(message))
    screen = context->record();
  if (message.empty() && pictures.empty() && documents.empty()) return;
  field->set_string_value("");
  fit();
  remove_actions();
  if (streamed) {
    streamed.reset();
    frozen = shown;
  }
  std::vector<std::string> lines;
  if (!message.empty()) lines.push_back(message);
  for (const auto& [name, content] : documents) lines.push_back("\U0001F4CE " + name);
  add("You", base::text::join(lines, "\n"), pictures);
  working(true);
  if (send) send(message, pictures, screen, documents);
  clear_attached();
}

void ChatPanel::working(bool on) {
  _answer_pending = on;
  go->hidden = on;
  spinner->hidden = !on;
  if (on)
    spinner->start_animation();
  else
    spinner->stop_animation();
}

void ChatPanel::unstream() {
  if (streamed && *streamed <= text->text_length()) {
    const long from = *streamed;
    text->edit_text_storage(
        [from](platform::AttributedString& t) { t.delete_characters({from, t.length() - from}); });
  }
  streamed.reset();
}

std::string ChatPanel::after_frozen(const std::string& said) const {
  if (frozen.empty()) return said;
  const auto a = base::text::to_u32(said), b = base::text::to_u32(frozen);
  std::size_t common = 0;
  while (common < a.size() && common < b.size() && a[common] == b[common]) ++common;
  return base::text::strip(base::text::from_u32(a.substr(common)));
}

void ChatPanel::partial(const std::string& so_far) {
  if (!panel) return;
  unstream();
  streamed = text->text_length();
  shown = so_far;
  add("AI", after_frozen(so_far));
  if (!voice) return;
  const auto chars = base::text::to_u32(so_far);
  if (auto end = sentence_end(chars, std::size_t(said))) {
    speak_more(base::text::from_u32(chars.substr(std::size_t(said), *end + 1 - std::size_t(said))));
    said = long(*end + 1);
  }
}

void ChatPanel::speak_more(const std::string& words) {
  std::string spoken = _IMAGE().sub(agent::cards_in(words).first, "");
  std::erase_if(spoken, [](char c) { return std::string_view("*#`>|").find(c) != std::string_view::npos; });
  if (core::blank(spoken)) return;
  reading = mac::speak(core::speech_runs(spoken), reading);
}

namespace {

// Waits while the answer is read aloud, then listens for the user's next words: the
// conversation goes on by voice until a reading is stopped (Esc, a new chat, another reading).
void listen_after(std::weak_ptr<ChatPanel> weak, std::shared_ptr<mac::Reading> reading) {
  while (reading && mac::speaking() && !mac::stopped(reading)) base::clock().sleep(LISTEN_STEP);
  _on_main([weak, reading] {
    auto self = weak.lock();
    if (!self || !self->panel || !reading || mac::stopped(reading) || !self->panel->is_key())
      return;
    auto c = _controller();
    if (!c || c->dictation.get()) return;
    self->panel->make_first_responder(self->field);
    c->toggle_dictation(true);
  });
}

}  // namespace

void ChatPanel::reply(const std::optional<std::string>& given, const core::Texts& lines) {
  if (!panel) return;
  working(false);
  unstream();
  const bool answered = given && !given->empty();
  const std::string past_frozen = answered ? after_frozen(*given) : "";
  frozen.clear();
  add("AI", !past_frozen.empty() ? past_frozen
            : answered           ? *given
                                 : tr("No answer came back. Try again in a moment."));
  if (!answered) return;
  if (!lines.empty()) add_used(lines, *given);
  add_actions(*given);
  reload_sidebar();
  if (voice) {
    voice = false;
    const auto chars = base::text::to_u32(*given);
    if (std::size_t(said) < chars.size())
      speak_more(base::text::from_u32(chars.substr(std::size_t(said))));
    std::thread(listen_after, weak_from_this(), reading).detach();
  }
}

void ChatPanel::dictated() {
  if (!panel || !panel->is_key() || core::blank(field->string_value())) return;
  voice = true;
  said = 0;
  reading = nullptr;
  sendMessage();
}

// ---- The Tools menu, a new chat and a fresh start

void ChatPanel::sources() {
  auto c = _controller();
  const auto rows = c ? agent::chat_sources(*c) : std::vector<agent::ChatSource>{};
  platform::Menu menu;
  menu.autoenables_items = false;
  auto heading = [](const std::string& title) {
    platform::MenuItem item{title};
    item.enabled = false;
    return item;
  };
  std::weak_ptr<core::TextControl> weak = c;
  for (const auto& [kind, title] : {std::pair{"mcp", "MCP Servers"}, std::pair{"skill", "Skills"}}) {
    bool headed = false;
    for (const auto& row : rows) {
      if (row.kind != kind) continue;
      if (!headed) menu.items.push_back(heading(tr(title)));
      headed = true;
      platform::MenuItem item{row.name, false, row.key};
      item.state = row.on ? 1 : 0;
      item.action = [weak](const platform::MenuItem& chosen) {
        if (auto controller = weak.lock())
          agent::toggle_source(*controller, chosen.represented_object);
      };
      menu.items.push_back(std::move(item));
    }
  }
  if (rows.empty()) menu.items.push_back(heading(tr("No MCP servers or skills yet")));
  menu.items.push_back({"", true});
  platform::MenuItem manage{tr("Manage\u2026")};
  manage.action = [](const platform::MenuItem&) {
    auto& delegate = app_delegate();
    delegate.settings_tab = "Assistant";
    if (delegate.settings) delegate.settings();
  };
  menu.items.push_back(std::move(manage));
  const platform::Point corner = panel->convert_point_to_screen(tools->convert_to_window({0, 0}));
  platform::pop_up_menu(menu, 0, corner.x, corner.y);
}

void ChatPanel::newChat() {
  if (new_chat) new_chat();
  restart(base::Json::array());
}

void ChatPanel::restart(const base::Json& history) {
  unask();
  streamed.reset();
  frozen.clear();
  if (auto c = _controller()) c->chat.with([](core::ChatState& s) { s.about_task.reset(); });
  show_history(history);
  clear_attached();
  mac::stop_speaking();
  working(false);
  field->set_string_value("");
  fit();
  shown_task.reset();
  reload_sidebar();
  if (panel) panel->make_first_responder(field);
}

// ---- Keys and closing

std::optional<platform::AppEvent> ChatPanel::key(const platform::AppEvent& event) {
  if (!panel || event.window.lock() != panel) return event;
  const bool command = event.modifier_flags & platform::EventModifierCommand;
  if (event.key_code == KEY_ESCAPE) {
    close();
    return std::nullopt;
  }
  if (command && event.key_code == KEY_N) {
    newChat();
    return std::nullopt;
  }
  if (command && event.key_code == KEY_V && pasted()) return std::nullopt;
  if (sidebar_key(event)) return std::nullopt;
  if (_edit_key(*panel, event, text)) return std::nullopt;
  return event;
}

void ChatPanel::close() {
  if (!panel) return;
  unask();
  auto window = std::move(panel);
  panel = nullptr;
  clear_open_window(MainWindow::chat);
  if (monitor) platform::application::remove_monitor(*monitor);
  monitor.reset();
  window->close();
  mac::stop_speaking();
  _in_dock(false);
  _hide_app();
}

// ---- The back end's operations

void show_chat(const base::Json& history, core::ChatSend send, std::function<void()> new_chat) {
  if (auto context = screen_context()) set_chat_screen(std::move(context));
  _on_main([history, send = std::move(send), new_chat = std::move(new_chat)]() mutable {
    if (_chat_panel && _chat_panel->panel) {
      auto window = _chat_panel->panel;
      if (window->is_key()) {
        _chat_panel->close();
        return;
      }
      platform::application::activate();
      window->make_key_and_order_front();
      window->make_first_responder(_chat_panel->field);
      return;
    }
    _chat_panel = std::make_shared<ChatPanel>();
    _chat_panel->open(history, std::move(send), std::move(new_chat));
  });
}

void chat_partial(const std::string& text) {
  _on_main([text] {
    if (_chat_panel) _chat_panel->partial(text);
  });
}

void chat_reply(const std::optional<std::string>& answer, const core::Texts& used) {
  _on_main([answer, used] {
    if (_chat_panel) _chat_panel->reply(answer, used);
  });
}

core::ConfirmAnswer chat_confirm(const core::ConfirmRequest& request) {
  struct Wait {
    std::mutex mu;
    core::ConfirmAnswer answer = false;
    base::Event done;
  };
  auto wait = std::make_shared<Wait>();
  auto finish = [wait](core::ConfirmAnswer answer) {
    {
      std::lock_guard lock(wait->mu);
      wait->answer = std::move(answer);
    }
    wait->done.set();
  };
  _on_main([request, finish] {
    if (_chat_panel && _chat_panel->panel)
      _chat_panel->ask(request, finish);
    else
      finish(false);
  });
  if (!wait->done.wait(CONFIRM_WAIT)) {
    // Only one question waits at a time and a newer one answers the older: a question still
    // waiting when this one has no answer is this one.
    _on_main([wait] {
      if (!wait->done.is_set() && _chat_panel) _chat_panel->unask();
    });
    return false;
  }
  std::lock_guard lock(wait->mu);
  if (std::holds_alternative<std::string>(wait->answer)) return wait->answer;
  return std::get<bool>(wait->answer);
}

void dictated() {
  std::thread([] {
    base::clock().sleep(DICTATED_WAIT);
    _on_main([] {
      if (_chat_panel) _chat_panel->dictated();
    });
  }).detach();
}

}  // namespace ui
