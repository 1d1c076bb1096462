#pragma once
// The Assistant page's tables that act at once: the remote tool servers (MCP) with a live
// status per server, checked on threads of their own, their sign-in values and sign-out, and
// the popular servers; and the installed skills, added, removed and shown in the Finder.
// Main thread, apart from the status checks.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "agent/skills.h"
#include "base/json.h"
#include "platform/kit/form_controls.h"
#include "platform/kit/table_view.h"

namespace ui {

// The text of a server's Status cell for a check's (ok, words).
std::string mcp_status_text(bool ok, const std::string& words);

// The MCP servers: rows {"name", "url"}; columns `name` and `url` editable, `status` not.
class McpList : public std::enable_shared_from_this<McpList> {
 public:
  using How = std::function<std::pair<bool, std::string>(const std::string& url)>;
  McpList(base::Json& rows, std::shared_ptr<platform::TableView> table);
  long number_of_rows() const;
  std::string object_value(long row, const std::string& column);
  void set_object_value(const std::string& value, long row, const std::string& column);
  bool should_edit(long row, const std::string& column) const;
  // Segment 0 appends a blank server and edits its name; 1 removes the selected one.
  void addOrRemove(long segment);
  // Checks the server on a thread of its own; its Status cell changes on the main thread.
  void check(const std::string& url, How how);
  // The selected server's URL, unless none is selected, it is empty, or it is a local command
  // and `local` is false: then a beep and none.
  std::optional<std::string> selected(bool local);
  void connect();
  void auth();
  void signOut();
  // The pull-down's pick: the popular server at that item (from 1), selected or added, then
  // connected.
  void addPopular(platform::PopUpButton& sender);
  // Fills the Add Popular… pull-down and gives it its action.
  void fill_popular(platform::PopUpButton& pull_down);

  std::shared_ptr<platform::TableView> table;
  // Each server's Status text by URL, new at each opening.
  std::map<std::string, std::string> status;
  // How a server is checked for its Status cell (its tools listed, never signing in), and for
  // Connect (afresh, signing in in the browser when it asks).
  How status_how, connect_how;

 private:
  base::Json& rows_;
};

// The installed skills: name and description, read-only, read again after every change.
class SkillList : public std::enable_shared_from_this<SkillList> {
 public:
  explicit SkillList(std::shared_ptr<platform::TableView> table);
  long number_of_rows() const;
  std::string object_value(long row, const std::string& column) const;
  void reload();
  void addSkill();
  void removeSkill();
  void showSkills();

  std::shared_ptr<platform::TableView> table;

 private:
  std::vector<agent::skills::Skill> rows_;
};

}  // namespace ui
