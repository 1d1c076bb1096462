#include "ui/mcp_list.h"

#include <algorithm>
#include <thread>

#include <fmt/format.h>

#include "agent/mcp.h"
#include "agent/mcp_sign_in.h"
#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "mac/dispatch.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/application.h"
#include "platform/kit/controls.h"
#include "platform/kit/fonts.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/open_panel.h"
#include "ui/interface_language.h"
#include "ui/json_fields.h"
#include "ui/table_source.h"

namespace ui {
namespace {

namespace app = platform::application;
using base::Json;
using platform::Rect;
using platform::TextField;

constexpr std::size_t STATUS_ROOM = 200;  // characters of a check's words shown
constexpr double AUTH_WIDTH = 420, AUTH_HEIGHT = 196, AUTH_STEP = 58;

std::string without_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

// One labelled field of the Auth… view, the i-th from the top.
std::shared_ptr<TextField> auth_field(platform::View& view, int i, const std::string& label,
                                      std::shared_ptr<TextField> field, const std::string& placeholder,
                                      const std::string& value) {
  const double top = AUTH_HEIGHT - AUTH_STEP * i;
  auto title = TextField::label(label);
  title->set_frame({0, top - 17, AUTH_WIDTH, 17});
  view.add_subview(title);
  field->set_frame({0, top - 17 - 2 - 24, AUTH_WIDTH, 24});
  field->placeholder_string = placeholder;
  field->set_string_value(value);
  view.add_subview(field);
  return field;
}

}  // namespace

std::string mcp_status_text(bool ok, const std::string& words) {
  std::string text;
  if (words.starts_with("Needs sign in")) text = tr(std::string(agent::mcp::SIGN_IN_STATUS));
  else if (words == agent::mcp::KEY_WITHHELD) text = tr(words);  // a rule of ours, not a failure
  else text = fmt::format(fmt::runtime(tr(ok ? "Connected: {}" : "Failed: {}")), words);
  return base::text::slice(text, 0, long(STATUS_ROOM));
}

McpList::McpList(Json& rows, std::shared_ptr<platform::TableView> t)
    : table(std::move(t)), status_how(agent::mcp::status), connect_how(agent::mcp::check), rows_(rows) {
  if (!rows_.is_array()) rows_ = Json::array();
}

long McpList::number_of_rows() const { return long(rows_.size()); }

std::string McpList::object_value(long row, const std::string& column) {
  if (row < 0 || row >= long(rows_.size())) return "";
  const Json& r = rows_[std::size_t(row)];
  if (column != "status") return string_at(r, column);
  const std::string url = base::text::strip(string_at(r, "url"));
  if (url.empty()) return "";
  if (!status.contains(url)) {
    // As AppKit asks only for the cells it draws, a server is checked once its table shows.
    if (!table->window() || !table->shown()) return "";
    status[url] = tr("Checking\u2026");
    check(url, status_how);
  }
  return status[url];
}

void McpList::set_object_value(const std::string& value, long row, const std::string& column) {
  if (row < 0 || row >= long(rows_.size()) || column == "status") return;
  rows_[std::size_t(row)][column] = base::text::strip(value);
}

bool McpList::should_edit(long, const std::string& column) const { return column != "status"; }

void McpList::addOrRemove(long segment) {
  end_table_editing(*table);
  if (segment == 0) {
    rows_.push_back({{"name", ""}, {"url", ""}});
    const long row = long(rows_.size()) - 1;
    table->reload_data();
    table->select_row_indexes({row});
    table->edit_column_row(table->column_with_identifier("name"), row);
    return;
  }
  const long selected = table->selected_row();
  if (selected < 0 || selected >= long(rows_.size())) return;
  rows_.erase(rows_.begin() + selected);
  table->reload_data();
}

void McpList::check(const std::string& url, How how) {
  std::weak_ptr<McpList> weak = weak_from_this();
  std::thread([weak, url, how = std::move(how)] {
    std::pair<bool, std::string> answer;
    try {
      answer = how(url);
    } catch (const std::exception& e) {
      answer = {false, e.what()};
    }
    const std::string text = mcp_status_text(answer.first, answer.second);
    // The Status cell changes on the main thread, under the modal dialog too.
    mac::_on_main(
        [weak, url, text] {
          auto self = weak.lock();
          if (!self) return;
          self->status[url] = text;
          self->table->reload_data();
        },
        true);
  }).detach();
}

std::optional<std::string> McpList::selected(bool local) {
  end_table_editing(*table);
  const long row = table->selected_row();
  std::string url;
  if (row >= 0 && row < long(rows_.size()))
    url = base::text::strip(string_at(rows_[std::size_t(row)], "url"));
  if (url.empty() || (!local && agent::mcp::local(url))) {
    app::beep();
    return std::nullopt;
  }
  return url;
}

void McpList::connect() {
  const auto url = selected(true);
  if (!url) return;
  status[*url] = tr("Connecting\u2026 (sign in in your browser if it opens)");
  table->reload_data();
  check(*url, connect_how);
}

void McpList::auth() {
  const auto url = selected(false);
  if (!url) return;
  const Json kept = agent::mcp::credentials(*url);
  auto view = platform::View::make({0, 0, AUTH_WIDTH, AUTH_HEIGHT});
  auto header = auth_field(*view, 0, tr("Header"), platform::SecureTextField::make(),
                           "Authorization: Bearer \u2026", string_at(kept, "header"));
  auto client_id = auth_field(*view, 1, tr("Client ID"), TextField::make(), tr("Optional"),
                              string_at(kept, "client_id"));
  auto client_secret = auth_field(*view, 2, tr("Client secret"), platform::SecureTextField::make(),
                                  tr("Optional"), string_at(kept, "client_secret"));
  auto redirect = TextField::label(
      fmt::format(fmt::runtime(tr("OAuth app redirect URL: {}")), agent::mcp::CALLBACK));
  redirect->font = platform::Font{11};
  redirect->selectable = true;
  redirect->set_frame({0, 0, AUTH_WIDTH, 16});
  view->add_subview(redirect);
  platform::Alert alert;
  alert.message_text = tr("Sign in to this server");
  alert.informative_text =
      tr("A header, for a server that takes an API key: Name: value. Or, for one where you make "
         "an OAuth app yourself, its client ID (and secret), then Connect. Leave them empty for "
         "the usual sign in.");
  alert.buttons = {tr("Save"), tr("Cancel")};
  alert.accessory = view;
  if (platform::run_modal_alert(alert) != 0) return;
  try {
    agent::mcp::save_credentials(*url, {{"header", header->string_value()},
                                        {"client_id", client_id->string_value()},
                                        {"client_secret", client_secret->string_value()}});
  } catch (const std::exception& e) {
    base::log::failed("Keeping a server's sign-in values", e);
  }
  status.erase(*url);
  table->reload_data();
}

void McpList::signOut() {
  const auto url = selected(false);
  if (!url) return;
  try {
    agent::mcp::sign_out(*url);
  } catch (const std::exception& e) {
    base::log::failed("Signing out of a server", e);
  }
  status.erase(*url);
  table->reload_data();
}

void McpList::fill_popular(platform::PopUpButton& pull_down) {
  for (const auto& server : agent::mcp::POPULAR) pull_down.add_item(std::string(server.name));
  std::weak_ptr<McpList> weak = weak_from_this();
  pull_down.picked = [weak](platform::PopUpButton& sender) {
    if (auto self = weak.lock()) self->addPopular(sender);
  };
}

void McpList::addPopular(platform::PopUpButton& sender) {
  const long item = sender.index_of_selected_item();
  if (item < 1 || item > long(agent::mcp::POPULAR.size())) return;
  const auto& server = agent::mcp::POPULAR[std::size_t(item - 1)];
  const std::string wanted = without_trailing_slashes(std::string(server.endpoint));
  end_table_editing(*table);
  long row = -1;
  for (std::size_t i = 0; i < rows_.size() && row < 0; ++i)
    if (without_trailing_slashes(base::text::strip(string_at(rows_[i], "url"))) == wanted) row = long(i);
  if (row < 0) {
    rows_.push_back({{"name", server.name}, {"url", server.endpoint}});
    row = long(rows_.size()) - 1;
  }
  table->reload_data();
  table->select_row_indexes({row});
  connect();
}

// ---- SkillList

SkillList::SkillList(std::shared_ptr<platform::TableView> t) : table(std::move(t)) {}

long SkillList::number_of_rows() const { return long(rows_.size()); }

std::string SkillList::object_value(long row, const std::string& column) const {
  if (row < 0 || row >= long(rows_.size())) return "";
  const auto& skill = rows_[std::size_t(row)];
  return column == "name" ? skill.name : skill.description;
}

void SkillList::reload() {
  try {
    rows_ = agent::skills::listed();
  } catch (const std::exception& e) {
    base::log::failed("Listing the skills", e);
    rows_.clear();
  }
  table->reload_data();
}

void SkillList::addSkill() {
  platform::OpenPanel panel;
  panel.can_choose_files = true;
  panel.can_choose_directories = true;
  panel.allowed_content_types = {"zip", "skill", "public.folder"};
  panel.message = tr("A skill's folder (with its SKILL.md), or its .zip or .skill file");
  const auto picked = platform::run_open_panel(panel);
  if (picked && !picked->empty()) {
    try {
      agent::skills::add(picked->front());
    } catch (const std::exception& e) {
      platform::run_modal_alert({tr("That isn't a skill"), e.what(), {tr("OK")}, nullptr});
    }
  }
  reload();
}

void SkillList::removeSkill() {
  const long row = table->selected_row();
  if (row < 0 || row >= long(rows_.size())) return;
  const std::string name = rows_[std::size_t(row)].name;
  const int answer = platform::run_modal_alert({fmt::format(fmt::runtime(tr("Remove {}?")), name),
                                                tr("Its folder is deleted."),
                                                {tr("Remove"), tr("Cancel")},
                                                nullptr});
  if (answer == 0) {
    try {
      agent::skills::remove(name);
    } catch (const std::exception& e) {
      base::log::failed("Removing a skill", e);
    }
  }
  reload();
}

void SkillList::showSkills() {
  try {
    base::files::make_private_dir(agent::skills::SKILLS_DIR());
  } catch (const std::exception& e) {
    base::log::failed("Making the skills folder", e);
  }
  platform::workspace::open_file(agent::skills::SKILLS_DIR().string());
}

}  // namespace ui
