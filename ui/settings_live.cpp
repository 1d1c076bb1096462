// What the Settings pages read live and the page buttons that act at once, whatever button
// later ends the dialog: the permission list with its links, the statistics report, the nudge
// kinds, the clipboard history, the remembered messages, the debug log, the action log's page
// and the always-allowed apps and tools.
#include <fcntl.h>
#include <unistd.h>

#include <thread>

#include "agent/documents.h"
#include "base/clock.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "base/url.h"
#include "core/debug_log.h"
#include "core/permission_report.h"
#include "core/reports.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "mac/login_item.h"
#include "mac/permission_requests.h"
#include "memory/actions.h"
#include "memory/memory.h"
#include "platform/desktop/workspace.h"
#include "platform/system/system_programs.h"
#include "ui/clipboard_store.h"
#include "ui/interface_language.h"
#include "ui/settings_window.h"
#include "ui/window_look.h"

namespace ui {
namespace {

using platform::AttributedString;
using platform::NSRange;

// What a permission is for, and the closing explanation, read dimmer than the names.

const std::u16string BOXES[] = {u"\u2705", u"\u2B1C", u"\u274C"};

bool begins_with_box(std::u16string_view line) {
  for (const auto& box : BOXES)
    if (line.starts_with(box)) return true;
  return false;
}

// A reading on a daemon thread of its own, its result handed to the dialog on the main thread,
// also while the dialog runs modally. A result for a dialog that has closed is dropped.
void read_aside(std::weak_ptr<SettingsWindow> weak, std::function<std::string()> read,
                void (SettingsWindow::*fill)(const std::string&)) {
  std::thread([weak, read = std::move(read), fill] {
    std::string report;
    try {
      report = read();
    } catch (const std::exception& e) {
      base::log::failed("Reading a Settings page", e);
      return;
    }
    mac::_on_main(
        [weak, fill, report] {
          if (auto self = weak.lock()) ((*self).*fill)(report);
        },
        true);
  }).detach();
}

std::string joined_permission_lines() { return base::text::join(core::permission_lines(), "\n"); }

// Opens the file with the system's handler for it; a failure is only logged.
void write_and_open(const char* what, const std::function<std::filesystem::path()>& write) {
  try {
    platform::workspace::open_file(write().string());
  } catch (const std::exception& e) {
    base::log::failed(what, e);
  }
}

}  // namespace

std::vector<LineStyle> _paragraph_styles(const AttributedString& storage) {
  std::vector<LineStyle> lines;
  const std::u16string& text = storage.string16();
  long start = 0;
  while (start <= long(text.size())) {
    std::size_t end = text.find(u'\n', std::size_t(start));
    if (end == std::u16string::npos) end = text.size();
    const long length = long(end) - start;
    if (length > 0) {
      const auto& attributes = storage.attributes_at(start);
      lines.push_back({start, length, attributes.paragraph_style.value_or(platform::ParagraphStyle{})});
    }
    start = long(end) + 1;
  }
  return lines;
}

AttributedString _permissions_page(const std::string& report) {
  AttributedString page = _markdown_page(report, 13);
  page.edit_attributes({0, page.length()}, [](platform::TextAttributes& a) { a.underline = 0; });
  for (const auto& line : _paragraph_styles(page)) {
    const std::u16string_view text =
        std::u16string_view(page.string16()).substr(std::size_t(line.start), std::size_t(line.length));
    platform::ParagraphStyle style = line.style;
    const NSRange whole{line.start, line.length};
    if (!begins_with_box(text)) {
      style.paragraph_spacing_before = 10;
      page.edit_attributes(whole, [&](platform::TextAttributes& a) {
        a.paragraph_style = style;
        a.foreground = DIM;
      });
      continue;
    }
    style.truncates_tail = true;
    style.paragraph_spacing = 2;
    style.paragraph_spacing_before = 0;
    page.edit_attributes(whole, [&](platform::TextAttributes& a) { a.paragraph_style = style; });
    const std::size_t colon = text.find(u": ", 1);
    if (colon != std::u16string_view::npos) {
      const long from = line.start + long(colon) + 1;
      page.edit_attributes({from, line.start + line.length - from},
                           [](platform::TextAttributes& a) { a.foreground = DIM; });
    }
  }
  return page;
}

void SettingsWindow::fillHealth(const std::string& report) {
  if (health_text) health_text->set_attributed_string(_markdown_page(report, 15));
}

void SettingsWindow::fillPermissions(const std::string& report) {
  if (permissions_text) permissions_text->set_attributed_string(_permissions_page(report));
}

void SettingsWindow::fill_live_page(long index) {
  if (index == health_item) {
    fillHealth(tr("Checking\u2026"));
    read_aside(weak_from_this(), [] { return core::health_report(); }, &SettingsWindow::fillHealth);
  } else if (index == permissions_item) {
    fillPermissions(tr("Checking\u2026"));
    read_aside(weak_from_this(), joined_permission_lines, &SettingsWindow::fillPermissions);
  }
}

void SettingsWindow::refresh_permissions() {
  // The next reading asks the helper afresh; the old list stays until it is in.
  core::forget_granted();
  read_aside(weak_from_this(), joined_permission_lines, &SettingsWindow::fillPermissions);
}

bool SettingsWindow::textView_clickedOnLink(const std::string& link) {
  if (!link.starts_with(PERMISSION_SCHEME)) return false;
  const std::string rest = link.substr(PERMISSION_SCHEME.size());
  const std::size_t mark = rest.find('?');
  const std::string name = base::url::percent_decoded(rest.substr(0, mark));
  const std::string state =
      mark == std::string::npos ? "" : base::url::percent_decoded(rest.substr(mark + 1));
  std::thread([weak = weak_from_this(), name, state] {
    std::string done;
    try {
      done = mac::enable_permission(name, state);
    } catch (const std::exception& e) {
      base::log::failed("Turning a permission on", e);
    }
    if (done == "switched")
      // The login box follows, so that Save does not undo the switch.
      mac::_on_main(
          [weak] {
            auto self = weak.lock();
            if (self && self->login_box) self->login_box->state = mac::launches_at_login() ? 1 : 0;
          },
          true);
    if (auto self = weak.lock()) self->refresh_permissions();
    // Time for the user to come back from System Settings.
    base::clock().sleep(PERMISSIONS_SECOND_LOOK);
    if (auto self = weak.lock()) self->refresh_permissions();
  }).detach();
  return true;
}

// ---- Page buttons

void SettingsWindow::chooseNudges() {
  const base::Json kinds = core::load_config().value("nudge_kinds", base::Json::object());
  const double row = 24;
  auto accessory = platform::View::make({0, 0, 380, row * double(core::NUDGE_KINDS.size())});
  std::vector<std::shared_ptr<platform::Button>> boxes;
  for (std::size_t i = 0; i < core::NUDGE_KINDS.size(); ++i) {
    auto box = platform::Button::make(
        {0, accessory->frame().height - row * double(i + 1), 380, row});
    box->type = platform::Button::Type::Switch;
    box->title = tr(std::string(core::NUDGE_KINDS[i].label));
    box->bordered = false;
    box->state = core::setting_on(kinds, core::NUDGE_KINDS[i].kind) ? 1 : 0;
    accessory->add_subview(box);
    boxes.push_back(box);
  }
  if (!mac::_ask(
          tr("Tell me before I ask"),
          tr("What Orvessa tells you on its own. The morning brief and the evening recap are "
             "tasks: change or cancel them in the chat's side panel. Focus and Do Not Disturb "
             "hold them, as any app's notifications."),
          {tr("Save"), tr("Cancel")}, accessory))
    return;
  base::Json chosen = base::Json::object();
  for (std::size_t i = 0; i < core::NUDGE_KINDS.size(); ++i)
    chosen[std::string(core::NUDGE_KINDS[i].kind)] = boxes[i]->state == 1;
  core::save_config_or_log({{"nudge_kinds", chosen}});
}

void SettingsWindow::clearClipboard() {
  _load_clips()["history"] = base::Json::array();
  _save_clips();
}

void SettingsWindow::showMessages() {
  write_and_open("Showing the messages", [] { return memory::export_html(); });
}

void SettingsWindow::forgetMessages() {
  if (!mac::_ask(tr("Forget Messages"),
                         tr("Forget every remembered message? This cannot be undone."),
                         {tr("Forget Messages"), tr("Cancel")}))
    return;
  try {
    memory::forget_all();
  } catch (const std::exception& e) {
    base::log::failed("Forgetting the messages", e);
  }
}

void SettingsWindow::toggleDebug() {
  const bool on = !core::debug_on();
  core::set_debug(on);
  if (debug_box) debug_box->state = on ? 1 : 0;
  if (!on) return;
  const std::string path = core::DEBUG_PATH().string();
  // Made private from the start: it holds everything the chat sends and gets back.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd >= 0) ::close(fd);
  const auto opened = platform::run_program("/usr/bin/open", {"-a", "Console", path}, 10);
  if (opened.exit_code != 0) base::log::failed("Opening the debug log", opened.err);
}

void SettingsWindow::showActions() {
  write_and_open("Showing what Orvessa did", [] {
    base::files::make_dirs(agent::FILES_DIR());
    return memory::actions::export_html(agent::FILES_DIR() / ".What Orvessa Did.html");
  });
}

void SettingsWindow::resetAllowed() {
  if (!mac::_ask(tr("Reset Always Allow"),
                         tr("Ask again before the apps and tools you always allowed?"),
                         {tr("Reset"), tr("Cancel")}))
    return;
  core::save_config_or_log(
      {{"control_allowed", base::Json::array()}, {"mcp_allowed", base::Json::array()}});
}

}  // namespace ui
