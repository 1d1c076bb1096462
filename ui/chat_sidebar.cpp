// The chat window's sidebar: scheduled tasks and saved chats, its width dragged by its inner
// edge, rows that show their buttons under the pointer, deleting and clearing; and the task
// pages shown in place of the conversation, with their links.
#include <algorithm>
#include <cmath>

#include "agent/chat_control.h"
#include "agent/task_pages.h"
#include "base/clock.h"
#include "base/log.h"
#include "base/text.h"
#include "core/controller.h"
#include "core/run_now.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "memory/tasks.h"
#include "platform/desktop/key_codes.h"
#include "platform/kit/cursor.h"
#include "platform/pictures/window_picture.h"
#include "ui/chat_window.h"
#include "ui/chat_window_detail.h"
#include "ui/interface_language.h"
#include "ui/pictures.h"
#include "ui/save_or_tell.h"
#include "ui/sidebar_rows.h"
#include "ui/task_editor.h"
#include "ui/window_behaviour.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::Rect;
using detail::_box;
using detail::_controller;
using detail::_label;
using detail::_rgb;
using detail::_symbol;
using detail::_tinted_button;
namespace tasks = memory::tasks;

constexpr Color SIDE_FILL = _rgb(15, 17, 32);
constexpr Color TITLE = _rgb(205, 208, 228);
constexpr Color BUTTON_TINT = _rgb(150, 156, 190);
constexpr Color SIDEBAR_DIM = _rgb(130, 136, 170);
constexpr Color HEAD = _rgb(110, 116, 150);
constexpr Color SIDEBAR_RULE = _rgb(32, 35, 60);
constexpr Color PILL_SELECTED = _rgb(44, 48, 84);
constexpr Color PILL_HOVERED = _rgb(28, 31, 54);
constexpr double GRIP = 8, ROW_BUTTON_W = 24, ROW_BUTTON_H = 22;
constexpr std::size_t TITLE_IN_ALERT = 200;
using platform::KEY_DELETE;
using platform::KEY_FORWARD_DELETE;

// Main thread only: the sidebar shows in every later opening once shown.
bool _sidebar_shown = false;

double _side_width() {
  const auto& saved = (*core::settings())["sidebar_width"];
  const double w = saved.is_number() ? saved.get<double>() : SIDEBAR;
  return std::clamp(w, SIDEBAR_MIN, SIDEBAR_MAX);
}

std::string quoted(const std::string& text) { return "\u201C" + text + "\u201D"; }

// Asks before a task is cancelled; true on "Cancel".
bool ask_cancel_task(const std::string& words) {
  return mac::_ask(tr("Cancel this task?"),
                           quoted(base::text::slice(words, 0, long(TITLE_IN_ALERT))) + " " +
                               tr("It won't run again."),
                           {tr("Cancel"), tr("Back")});
}

// A sidebar row's cell: its one or two text lines and, for tasks and chats, the buttons the
// pointer brings out.
class SideCell : public platform::View {
 public:
  static std::shared_ptr<SideCell> make(Rect frame) {
    auto c = std::shared_ptr<SideCell>(new SideCell);
    c->set_frame(frame);
    return c;
  }
  std::string class_name() const override { return "NSTableCellView"; }

  std::vector<std::shared_ptr<platform::TextField>> lines;
  std::shared_ptr<platform::Button> trash, pencil;

  // Hovered, the buttons show and the lines end before them.
  void hover(bool on) {
    if (trash) trash->hidden = !on;
    if (pencil) pencil->hidden = !on;
    if (!trash) return;
    const double c = on ? (pencil ? 64 : 40) : 12;
    const double w = frame().width - 18 - c;
    for (auto& line : lines) {
      Rect f = line->frame();
      line->set_frame({rtl() ? c : 18, f.y, w, f.height});
    }
  }

 private:
  SideCell() = default;
};

// A task's or chat's row: a pill when selected or under the pointer.
class ChatRow : public platform::TableRowView {
 public:
  static std::shared_ptr<ChatRow> make() { return std::shared_ptr<ChatRow>(new ChatRow); }
  std::string class_name() const override { return "_ChatRow"; }
  bool hovered = false;

  void update_tracking_areas() override { tracking_area = bounds(); }
  void mouse_entered() override {
    if (auto t = table())
      for (long i = 0; i < t->number_of_rows(); ++i)
        if (auto other = std::dynamic_pointer_cast<ChatRow>(t->row_view_at_row(i));
            other && other.get() != this && other->hovered)
          other->set_hovered(false);
    set_hovered(true);
  }
  void mouse_exited() override { set_hovered(false); }

  std::optional<Color> pill() const {
    if (selected) return PILL_SELECTED;
    if (hovered) return PILL_HOVERED;
    return std::nullopt;
  }

 private:
  ChatRow() = default;
  void set_hovered(bool on) {
    hovered = on;
    if (!subviews().empty())
      if (auto cell = std::dynamic_pointer_cast<SideCell>(subviews().front())) cell->hover(on);
  }
};

// A heading's or the placeholder's row: no background.
class HeadRow : public platform::TableRowView {
 public:
  static std::shared_ptr<HeadRow> make() { return std::shared_ptr<HeadRow>(new HeadRow); }
  std::string class_name() const override { return "_HeadRow"; }

 private:
  HeadRow() = default;
};

void draw_pill(const platform::View& view, platform::pictures::Canvas& canvas) {
  const auto& row = static_cast<const ChatRow&>(view);
  if (auto fill = row.pill())
    canvas.fill_rect({8, 0, row.frame().width - 16, row.frame().height}, *fill, 8);
}

// The sidebar's inner edge: dragging it sets the sidebar's width, kept at mouse-up.
class SideGrip : public platform::View {
 public:
  static std::shared_ptr<SideGrip> make(Rect frame, std::weak_ptr<ChatPanel> chat) {
    auto g = std::shared_ptr<SideGrip>(new SideGrip);
    g->set_frame(frame);
    g->chat_ = std::move(chat);
    return g;
  }
  std::string class_name() const override { return "_SideGrip"; }
  void reset_cursor_rects() override {
    add_cursor_rect(bounds(), platform::cursor::ResizeLeftRight);
  }
  bool mouse_down_can_move_window() const { return false; }
  void mouse_down(const platform::AppEvent& event) override {
    auto chat = chat_.lock();
    if (!chat || !chat->side) return;
    down_x_ = on_screen(event);
    down_width_ = chat->side->frame().width;
  }
  void mouse_dragged(const platform::AppEvent& event) override {
    auto chat = chat_.lock();
    if (!chat) return;
    const double moved = on_screen(event) - down_x_;
    chat->resize_sidebar(down_width_ + (rtl() ? -moved : moved));
  }
  void mouse_up(const platform::AppEvent&) override {
    auto chat = chat_.lock();
    if (!chat || !chat->side) return;
    save_config_or_tell({{"sidebar_width", std::lround(chat->side->frame().width)}});
  }

 private:
  SideGrip() = default;
  double on_screen(const platform::AppEvent& event) const {
    auto w = window();
    return w ? w->convert_point_to_screen(event.location_in_window).x
             : event.location_in_window.x;
  }
  std::weak_ptr<ChatPanel> chat_;
  double down_x_ = 0, down_width_ = 0;
};

std::shared_ptr<platform::TextField> line(const std::shared_ptr<platform::View>& cell,
                                          const std::string& text, double x, double y,
                                          double width, double size, Color colour) {
  auto label = _label(cell, text, x, y, width, {size, "regular", colour});
  label->truncates_tail = true;
  if (rtl()) label->alignment = platform::TextAlignment::Right;
  return label;
}

std::optional<tasks::ScheduledTask> stored_task(long long number) {
  for (auto& task : tasks::load())
    if (task.id == number) return task;
  return std::nullopt;
}

base::Json turns_json(const core::ChatTurns& turns) { return base::Json(turns); }

using mac::_on_main;

}  // namespace

bool sidebar_shown() { return _sidebar_shown; }

// ---- Building and laying out

void ChatPanel::build_sidebar(const std::shared_ptr<platform::View>& root, double H) {
  static const bool registered = [] {
    platform::pictures::set_view_drawing("_ChatRow", draw_pill);
    return true;
  }();
  (void)registered;
  const double W = _side_width();
  std::weak_ptr<ChatPanel> weak = weak_from_this();
  side = platform::View::make({0, 0, W, H});
  side->wants_layer = true;
  side->layer.background = SIDE_FILL;
  side->autoresizing_mask = platform::ViewHeightSizable;

  side_heading = _label(side, tr("Chats"), 18, H - 37, 140, {14, "semibold", TITLE, false, 20});
  side_heading->autoresizing_mask = platform::ViewMinYMargin;
  side_new = _tinted_button(side, {W - 44, H - 40, 30, 26}, "", _symbol("square.and.pencil", 15),
                            BUTTON_TINT, tr("New chat"));
  side_new->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->newChat();
  };

  auto scroll = platform::ScrollView::make({0, 52, W, H - 108});
  scroll->autoresizing_mask = platform::ViewWidthSizable | platform::ViewHeightSizable;
  scroll->has_vertical_scroller = true;
  scroll->draws_background = false;
  table = platform::TableView::make({0, 0, W, H - 108});
  table->autoresizing_mask = platform::ViewWidthSizable;
  table->identifier = "title";
  table->column_width = W - 16;
  table->row_spacing = 2;
  table->floats_group_rows = false;
  auto source = std::make_shared<platform::TableSource>();
  source->number_of_rows = [weak] {
    auto self = weak.lock();
    return self ? long(self->rows.size()) : 0L;
  };
  auto kind = [weak](long row) -> std::string {
    auto self = weak.lock();
    return self && row >= 0 && row < long(self->rows.size()) ? self->rows[std::size_t(row)].kind
                                                             : "";
  };
  source->is_group_row = [kind](long row) { return kind(row) == "head"; };
  source->should_select_row = [kind](long row) { return kind(row) == "chat"; };
  source->height_of_row = [kind](long row) {
    const std::string k = kind(row);
    return k == "head" ? 30.0 : k == "chat" ? 32.0 : 44.0;
  };
  source->row_view_for_row = [kind](long row) -> std::shared_ptr<platform::TableRowView> {
    const std::string k = kind(row);
    if (k == "task" || k == "chat") return ChatRow::make();
    return HeadRow::make();
  };
  source->view_for_row = [weak](long row) -> std::shared_ptr<platform::View> {
    auto self = weak.lock();
    if (!self || row < 0 || row >= long(self->rows.size())) return nullptr;
    const SideRow& r = self->rows[std::size_t(row)];
    const double w = self->table->column_width;
    const double x0 = rtl() ? 12 : 18;
    auto cell = SideCell::make({0, 0, w, 44});
    if (r.kind == "head") {
      auto label = _label(cell, r.text, 18, 4, w - 28, {11, "semibold", HEAD});
      if (rtl()) label->alignment = platform::TextAlignment::Right;
      return cell;
    }
    const bool two_lines = r.kind != "chat";
    const unsigned edge = rtl() ? platform::ViewMaxXMargin : platform::ViewMinXMargin;
    auto button = [&](const char* symbol, double x, double y, const std::string& tip) {
      auto b = _tinted_button(cell, {rtl() ? x : w - x - ROW_BUTTON_W, y, ROW_BUTTON_W,
                                     ROW_BUTTON_H},
                              "", _symbol(symbol, 12), BUTTON_TINT, tip);
      b->autoresizing_mask = edge;
      b->hidden = true;
      return b;
    };
    if (two_lines) {
      auto title = line(cell, r.text, x0, 22, w - 30, 13, r.kind == "none" ? SIDEBAR_DIM : TITLE);
      auto second = line(cell, r.second, x0, 5, w - 30, 11, SIDEBAR_DIM);
      title->tool_tip = r.text;
      if (r.kind == "none") second->tool_tip = r.second;
      cell->lines = {title, second};
      if (r.kind == "none") return cell;
      cell->trash = button("trash", 10, 11, tr("Cancel"));
      cell->pencil = button("pencil", 34, 11, tr("Edit\u2026"));
      cell->pencil->action = [weak, row](platform::Button&) {
        if (auto self = weak.lock()) self->editTask(row);
      };
    } else {
      cell->lines = {line(cell, r.text, x0, 7, w - 30, 13, TITLE)};
      cell->trash = button("trash", 10, 5, tr("Delete"));
    }
    cell->trash->action = [weak, row](platform::Button&) {
      if (auto self = weak.lock()) self->delete_row(row);
    };
    return cell;
  };
  table->source = source;
  table->action = [weak](platform::TableView&) {
    if (auto self = weak.lock()) self->pickChat();
  };
  platform::Menu menu;
  platform::MenuItem edit{tr("Edit\u2026")};
  edit.represented_object = "editTask:";
  edit.action = [weak](const platform::MenuItem&) {
    if (auto self = weak.lock()) self->editTask(self->table->clicked_row);
  };
  platform::MenuItem remove{tr("Delete")};
  remove.represented_object = "deleteChat:";
  remove.action = [weak](const platform::MenuItem&) {
    if (auto self = weak.lock()) self->delete_row(self->table->clicked_row);
  };
  menu.items = {edit, remove};
  table->menu = menu;
  table->validate_menu_item = [weak](const platform::MenuItem& item) {
    auto self = weak.lock();
    return self && self->validateMenuItem(item);
  };
  scroll->set_document_view(table);
  side->add_subview(scroll);

  auto rule = _box(side, 12, 50, W - 24, 1, 0, SIDEBAR_RULE);
  rule->autoresizing_mask = platform::ViewWidthSizable;
  auto clear = _tinted_button(side, {14, 14, W - 28, 24}, " " + tr("Clear History\u2026"),
                              _symbol("trash", 12), SIDEBAR_DIM, "");
  clear->title_font.size = 12;
  clear->alignment = rtl() ? "right" : "left";
  clear->autoresizing_mask = platform::ViewWidthSizable;
  clear->action = [weak](platform::Button&) {
    if (auto self = weak.lock()) self->clearChats();
  };

  if (rtl()) {
    mirror(side);
    side->autoresizing_mask |= platform::ViewMinXMargin;
    side_new->autoresizing_mask = platform::ViewMaxXMargin | platform::ViewMinYMargin;
  } else {
    side->autoresizing_mask |= platform::ViewMaxXMargin;
    side_new->autoresizing_mask = platform::ViewMinXMargin | platform::ViewMinYMargin;
  }
  root->add_subview(side);
  side_grip = SideGrip::make({0, 0, GRIP, H}, weak);
  side_grip->autoresizing_mask = platform::ViewHeightSizable;
  root->add_subview(side_grip);
}

void ChatPanel::lay_out() {
  if (!panel || !side) return;
  const Rect content = panel->content_view()->frame();
  const double w = side->frame().width;
  side->hidden = !_sidebar_shown;
  side->set_frame({rtl() ? content.width - w : 0, 0, w, content.height});
  table->column_width = w - 16;
  side_grip->hidden = !_sidebar_shown;
  side_grip->set_frame({rtl() ? content.width - w - GRIP / 2 : w - GRIP / 2, 0, GRIP,
                        content.height});
  if (_sidebar_shown)
    main->set_frame({rtl() ? 0 : w, 0, content.width - w, content.height});
  else
    main->set_frame({0, 0, content.width, content.height});
  const double y = recent->convert_to_window({0, 0}).y - side->frame().y;
  Rect h = side_heading->frame();
  side_heading->set_frame({h.x, y + 3, h.width, h.height});
  Rect n = side_new->frame();
  side_new->set_frame({n.x, y, n.width, n.height});
  if (_sidebar_shown) reload_sidebar();
}

void ChatPanel::toggleSidebar() {
  if (!panel || !side) return;
  _sidebar_shown = !_sidebar_shown;
  const double w = side->frame().width;
  const double d = _sidebar_shown ? w : -w;
  Rect f = panel->frame();
  // The chat area stays where it is: the window grows on the sidebar's side.
  panel->set_frame({rtl() ? f.x : f.x - d, f.y, f.width + d, f.height});
  lay_out();
}

void ChatPanel::resize_sidebar(double width) {
  if (!panel || !side) return;
  width = std::clamp(width, SIDEBAR_MIN, SIDEBAR_MAX);
  const Rect s = side->frame();
  const double d = width - s.width;
  if (d == 0) return;
  side->set_frame({s.x, s.y, width, s.height});
  // The sidebar's outer edge stays: the window grows on the other side.
  Rect f = panel->frame();
  panel->set_frame({rtl() ? f.x - d : f.x, f.y, f.width + d, f.height});
  lay_out();
}

// ---- Rows

void ChatPanel::reload_sidebar() {
  if (!table || !_sidebar_shown) return;
  rows = sidebar_rows(tasks::load(), agent::recent_chats(), base::clock().time());
  table->reload_data();
  std::string open_chat;
  if (auto c = _controller()) open_chat = c->chat.with([](core::ChatState& s) { return s.chat_id; });
  table->deselect_all();
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].kind == "chat" && rows[i].id == open_chat) {
      table->select_row_indexes({long(i)});
      break;
    }
}

void ChatPanel::pickChat() {
  const long row = table ? table->clicked_row : -1;
  if (row < 0 || row >= long(rows.size())) return;
  const SideRow r = rows[std::size_t(row)];
  if (r.kind == "task") {
    show_task(r.number);
    return;
  }
  if (r.kind != "chat") return;
  auto c = _controller();
  if (!c) return;
  const std::string open_chat = c->chat.with([](core::ChatState& s) { return s.chat_id; });
  if (r.id == open_chat) return;
  restart(turns_json(agent::load_chat(*c, r.id)));
}

bool ChatPanel::validateMenuItem(const platform::MenuItem& item) const {
  const long row = table ? table->clicked_row : -1;
  const std::string kind =
      row >= 0 && row < long(rows.size()) ? rows[std::size_t(row)].kind : std::string();
  if (item.represented_object == "editTask:") return kind == "task";
  if (item.represented_object == "deleteChat:") return kind == "task" || kind == "chat";
  return true;
}

void ChatPanel::editTask(long row) {
  if (row < 0 || row >= long(rows.size()) || rows[std::size_t(row)].kind != "task") return;
  if (auto task = stored_task(rows[std::size_t(row)].number))
    std::make_shared<_TaskEditor>()->run(*task);
  reload_sidebar();
  if (panel) panel->make_key_and_order_front();
}

void ChatPanel::delete_row(long row) {
  if (row < 0 || row >= long(rows.size())) return;
  const SideRow r = rows[std::size_t(row)];
  if (r.kind == "task") {
    if (ask_cancel_task(r.text)) {
      tasks::remove(r.number);
      reload_sidebar();
    }
  } else if (r.kind == "chat") {
    if (mac::_ask(tr("Delete this chat?"),
                          quoted(r.text) + " " + tr("is deleted. This can't be undone."),
                          {tr("Delete"), tr("Cancel")})) {
      if (auto c = _controller(); c && agent::delete_chat(*c, r.id)) restart(base::Json::array());
      reload_sidebar();
    }
  } else {
    return;
  }
  if (panel) panel->make_key_and_order_front();
}

void ChatPanel::clearChats() {
  if (mac::_ask(tr("Clear the chat history?"),
                        tr("Every saved chat is deleted, this one too. This can't be undone."),
                        {tr("Clear"), tr("Cancel")})) {
    if (auto c = _controller()) {
      try {
        agent::clear_chats(*c);
      } catch (const std::exception& e) {
        base::log::failed("Clearing the chats", e);
      }
    }
    restart(base::Json::array());
  }
  if (panel) panel->make_key_and_order_front();
}

bool ChatPanel::sidebar_key(const platform::AppEvent& event) {
  if (!table || !panel || panel->first_responder() != table) return false;
  if (event.key_code != KEY_DELETE && event.key_code != KEY_FORWARD_DELETE) return false;
  delete_row(table->selected_row());
  return true;
}

// ---- Task pages

void ChatPanel::show_task(long long number, const std::string& note) {
  auto task = stored_task(number);
  if (!task) {
    restart(base::Json::array());
    return;
  }
  if (new_chat) new_chat();
  restart(base::Json::array());
  std::string page = agent::task_page(*task, tr);
  if (!note.empty()) page = "*" + note + "*\n\n" + page;
  add("Task", page);
  shown_task = number;
  if (auto c = _controller()) c->chat.with([number](core::ChatState& s) { s.about_task = long(number); });
}

void ChatPanel::open_task_link(const std::string& action, const std::string& value) {
  if (action == "chat") {
    if (auto c = _controller()) restart(turns_json(agent::load_chat(*c, value)));
    return;
  }
  long long number = 0;
  try {
    number = std::stoll(value);
  } catch (const std::exception&) {
    return;
  }
  auto c = _controller();
  if (action == "run") {
    if (!c) return;
    std::weak_ptr<ChatPanel> weak = weak_from_this();
    auto done = [weak, number] {
      _on_main([weak, number] {
        auto self = weak.lock();
        if (self && self->panel && self->shown_task == number) self->show_task(number);
      });
    };
    if (core::run_now(*c, number, done))
      show_task(number, tr("Running\u2026 its answer comes here and as a notification."));
  } else if (action == "edit") {
    if (auto task = stored_task(number)) {
      std::make_shared<_TaskEditor>()->run(*task);
      reload_sidebar();
      show_task(number);
      if (panel) panel->make_key_and_order_front();
    }
  } else if (action == "pause" || action == "resume") {
    tasks::pause(number, action == "pause");
    reload_sidebar();
    show_task(number);
  } else if (action == "cancel") {
    auto task = stored_task(number);
    if (task && ask_cancel_task(task->task)) {
      tasks::remove(number);
      reload_sidebar();
      restart(base::Json::array());
    }
    if (panel) panel->make_key_and_order_front();
  }
}

// ---- The back end's operation

void tasks_changed() {
  _on_main([] {
    if (auto p = chat_panel(); p && p->panel) p->reload_sidebar();
  });
}

}  // namespace ui
