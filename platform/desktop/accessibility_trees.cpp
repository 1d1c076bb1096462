#include "platform/desktop/accessibility_trees.h"

#include <mutex>

#include "platform/desktop/workspace.h"

namespace platform::ax::sim {
namespace {

NodePtr framed(NodePtr node, std::optional<Rect> rect) {
  if (rect) node->frame(rect->x, rect->y, rect->width, rect->height);
  return node;
}

pid_t running(const std::string& bundle, const std::string& name) {
  auto apps = workspace::running_applications_with_bundle_identifier(bundle);
  if (!apps.empty()) return apps.front().pid;
  return platform::sim::launch({0, name, bundle, "/System/Library/CoreServices/" + name + ".app"});
}

}  // namespace

NodePtr window(const std::string& title, Rect frame) {
  auto w = Node::make("AXWindow", "AXStandardWindow");
  w->attr("AXTitle", title);
  return framed(w, frame);
}

NodePtr static_text(const std::string& text, std::optional<Rect> rect) {
  auto n = Node::make("AXStaticText");
  n->attr("AXValue", text);
  return framed(n, rect);
}

NodePtr group(const std::string& role, const std::string& subrole) {
  return Node::make(role, subrole);
}

NodePtr heading(int level, const std::string& text, std::optional<Rect> rect) {
  auto h = Node::make("AXHeading");
  h->attr("AXValue", level);
  h->add(static_text(text, rect));
  return framed(h, rect);
}

NodePtr link(const std::string& text, std::optional<Rect> rect) {
  auto l = Node::make("AXLink");
  l->add(static_text(text, rect));
  return framed(l, rect);
}

NodePtr list_marker(const std::string& text, std::optional<Rect> rect) {
  auto m = Node::make("AXListMarker");
  m->attr("AXValue", text);
  return framed(m, rect);
}

NodePtr web_area(const std::string& title, const std::string& url) {
  auto w = Node::make("AXWebArea");
  w->attr("AXTitle", title);
  w->attr("AXURL", Url{url});
  return w;
}

NodePtr password_box(const std::string& secret) {
  return TextField::make(secret, "AXTextField", "AXSecureTextField");
}

NodePtr comments_frame() {
  auto f = Node::make("AXIframe");
  f->attr("AXDOMIdentifier", "comments");
  return f;
}

NodePtr attach_window(pid_t pid, const NodePtr& w) {
  attach(pid, w);
  return w;
}

NodePtr slack_window(const std::string& channel, const std::vector<SlackMessage>& messages) {
  auto w = window(channel + " (Channel) - Acme - Slack");
  auto list = w->add(Node::make("AXList", "AXContentList"));
  list->attr("AXDescription", channel + " (channel)");
  list->add(static_text("Today"));  // the day divider: no title, no time link
  for (const auto& m : messages) {
    auto row = list->add(Node::make("AXGroup"));
    row->attr("AXTitle", m.name_shown ? m.sender + ": " + m.text : m.text);
    if (m.name_shown) row->add(Node::make("AXButton"))->attr("AXTitle", m.sender);
    auto body = row->add(Node::make("AXGroup"));
    body->add(static_text(m.text));
    body->add(Node::make("AXLink"))->attr("AXDescription", m.time_label);
  }
  return w;
}

NodePtr whatsapp_window(const std::string& chat, const std::vector<std::string>& descriptions) {
  auto w = window("WhatsApp");
  auto list = w->add(Node::make("AXGroup"));
  list->attr("AXDescription", "Messages in chat with " + chat);
  for (const auto& d : descriptions) list->add(Node::make("AXStaticText"))->attr("AXDescription", d);
  return w;
}

pid_t show_banners(const std::vector<Banner>& banners) {
  const pid_t pid = running("com.apple.notificationcenterui", "NotificationCenter");
  auto w = window("Notification Center", {1080, 25, 360, 600});
  auto stack = w->add(Node::make("AXGroup"));
  for (const auto& b : banners) {
    auto banner = stack->add(Node::make("AXGroup", "AXNotificationCenterBanner"));
    if (!b.identifier.empty()) banner->attr("AXIdentifier", b.identifier);
    banner->attr("AXDescription", b.description);
    for (const auto& [key, value] : {std::pair{"title", &b.title}, std::pair{"subtitle", &b.subtitle},
                                     std::pair{"body", &b.body}}) {
      if (value->empty()) continue;
      auto part = banner->add(static_text(*value));
      part->attr("AXIdentifier", key);
    }
  }
  attach(pid, w);
  return pid;
}

namespace {

// The check mark menus draw beside a chosen item.
constexpr const char* CHECK_MARK = "\u2713";

void add_menu(const NodePtr& holder, const std::vector<MenuEntry>& entries) {
  auto menu = holder->add(Node::make("AXMenu"));
  for (const auto& entry : entries) {
    auto item = menu->add(Node::make("AXMenuItem"));
    item->attr("AXTitle", entry.title).attr("AXEnabled", entry.enabled);
    if (!entry.identifier.empty()) item->attr("AXIdentifier", entry.identifier);
    if (!entry.cmd_char.empty()) item->attr("AXMenuItemCmdChar", entry.cmd_char);
    if (entry.cmd_glyph) item->attr("AXMenuItemCmdGlyph", entry.cmd_glyph);
    if (!entry.cmd_char.empty() || entry.cmd_glyph)
      item->attr("AXMenuItemCmdModifiers", entry.cmd_modifiers);
    item->attr("AXMenuItemMarkChar", entry.checked ? Value(CHECK_MARK) : Value());
    std::weak_ptr<Node> weak = item;
    item->action("AXPress", [weak, checkable = entry.checkable, press = entry.on_press] {
      auto self = weak.lock();
      if (self && checkable) {
        auto [e, mark] = self->get("AXMenuItemMarkChar");
        self->attr("AXMenuItemMarkChar", e == Success ? Value() : Value(CHECK_MARK));
      }
      if (press) press();
      return Success;
    });
    if (!entry.items.empty()) add_menu(item, entry.items);
  }
}

}  // namespace

NodePtr attach_menu_bar(pid_t pid, const std::vector<MenuEntry>& menus) {
  auto bar = Node::make("AXMenuBar");
  std::lock_guard lock(tree_lock());
  for (const auto& entry : menus) {
    auto item = bar->add(Node::make("AXMenuBarItem"));
    item->attr("AXTitle", entry.title).attr("AXEnabled", entry.enabled);
    add_menu(item, entry.items);
  }
  application(pid)->attr("AXMenuBar", bar->element());
  attach(pid, bar);
  return bar;
}

NodePtr titled(const NodePtr& root, const std::string& title) {
  std::lock_guard lock(tree_lock());
  auto [e, value] = root->get("AXTitle");
  if (e == Success && value.get<std::string>() && *value.get<std::string>() == title) return root;
  for (const auto& child : root->children())
    if (auto found = titled(child, title)) return found;
  return nullptr;
}

pid_t show_live_activities(const std::vector<LiveActivity>& activities) {
  const pid_t pid = running("com.apple.MenuBarAgent", "MenuBarAgent");
  auto bar = Node::make("AXMenuBar");
  for (const auto& a : activities) {
    auto item = bar->add(Node::make("AXMenuBarItem", "AXLiveActivity"));
    if (!a.title.empty()) item->attr("AXTitle", a.title);
    if (!a.description.empty()) item->attr("AXDescription", a.description);
    auto view = item->add(Node::make("AXGroup"));
    for (const auto& text : a.compact) view->add(static_text(text));
  }
  // The extras menu bar is the application's attribute, not one of its children.
  std::lock_guard lock(tree_lock());
  application(pid)->attr("AXExtrasMenuBar", bar->element());
  attach(pid, bar);
  return pid;
}

}  // namespace platform::ax::sim
