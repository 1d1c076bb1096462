#pragma once
// Declared native operations: a small, fixed set of operations on the Mac's own applications
// (Mail's sender accounts and drafts with attachments, Notes' folders and new notes, a Mail
// message's attachments, opening a file in a named application, exporting a document to PDF).
// Each script text is fixed here and only the user's data travels, as separate arguments;
// nothing sends a message, runs a model's script, presses keys or brings an application to
// the front. Every change is asked first, read back and reported by a receipt whose mechanism
// is "declared_native_operation".
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"
#include "memory/desktop_state.h"
#include "memory/file_ops.h"
#include "memory/receipt.h"

namespace memory::native_actions {

// A refusal or failure of a declared operation; its message is shown to the model.
class NativeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The fixed scripts, each returning one JSON object (see the .cpp for what each takes).
extern const std::string MAIL_ACCOUNTS;
extern const std::string CREATE_DRAFT;
extern const std::string NOTES_FOLDERS;
extern const std::string CREATE_NOTE;
extern const std::string MAIL_ATTACHMENTS;
extern const std::string SAVE_ATTACHMENT;

inline constexpr double OPEN_SECONDS = 15;
inline constexpr double SCRIPT_SECONDS = 40;
inline constexpr std::size_t ATTACHMENTS_MOST = 50;

// How long the system tools are given.
struct ScriptLimits {
  double open = OPEN_SECONDS;
  double script = SCRIPT_SECONDS;
};

// Runs one fixed script for one application with its arguments; the parsed JSON object.
using Runner = std::function<base::Json(const std::string& script, const std::vector<std::string>& arguments,
                                        const std::string& app)>;
// The chat's confirmation: the user's answer (true, false, or the picked choice's text).
using Confirm = std::function<core::ConfirmAnswer(const core::ConfirmRequest&)>;
// The desktop now (the back end's `automation_state`); throws when it cannot be read.
using Observe = std::function<DesktopState()>;
// The back end's `export_document_pdf`: writes the PDF at the destination or throws.
using Renderer = std::function<void(const std::string& source, const std::string& destination)>;

// Opens the application in the background (`open -g -a`), then runs the script through
// `osascript -e` with each argument apart, and parses what it printed. NativeError for a
// refusal, a time-out of the script or output that is no JSON; a time-out of `open` is a
// base::ProcessError.
base::Json run_script(const std::string& script, const std::vector<std::string>& arguments, const std::string& app,
                      const ScriptLimits& limits = {});

// The trimmed address when it is one plain address, else NativeError.
std::string email_address(std::string_view value);

struct NativeOptions {
  Runner runner = nullptr;                  // default: run_script
  const file_ops::Files* files = nullptr;   // default: the shared FILES(); its roots check paths
  Observe observe = nullptr;                // none: no disturbance check
  ScriptLimits limits = {};                 // of `open` and `osascript`
};

// One tool call's operations; keeps nothing between calls. Refusals before anything is done
// are NativeError or file_ops::FileError; the user's "no" is {"status": "blocked", "reason"}.
class Native {
 public:
  explicit Native(NativeOptions options = {});

  // [{name, address}], one per address of every enabled Mail account.
  base::Json accounts();
  // A Mail draft, never sent; `attachments` is a list of paths or the JSON text of one.
  base::Json prepare_email(const std::string& to, const std::string& subject, const std::string& body,
                           const base::Json& attachments, const std::string& sender, const Confirm& confirm);
  // [{id, name}] of every Notes folder of every account.
  base::Json folders();
  base::Json create_note(const std::string& title, const std::string& body, const std::string& folder,
                         const Confirm& confirm);
  // {message_id, subject, attachments: [{id, name, bytes}]}.
  base::Json attachments(const std::string& message);
  base::Json save_attachment(const std::string& message, const std::string& attachment,
                             const std::string& destination, const Confirm& confirm);
  // Never verified: opening is only requested.
  base::Json open_file(const std::string& selected, const std::string& app, const Confirm& confirm);
  base::Json export_document(const std::string& selected, const std::string& destination, const Confirm& confirm,
                             const Renderer& renderer);

 private:
  base::Json run(const std::string& script, const std::vector<std::string>& arguments, const std::string& app);
  std::filesystem::path checked(std::string_view value) const;
  std::optional<DesktopState> before() const;
  Receipt _receipt(std::string status, const std::optional<DesktopState>& before, const base::Json& details) const;

  NativeOptions options_;
};

}  // namespace memory::native_actions
