#include "agent/workflow_tool.h"

#include <array>
#include <initializer_list>
#include <stdexcept>
#include <string_view>
#include <system_error>

#include "agent/acting_rules.h"
#include "agent/json_text.h"
#include "agent/tool_arguments.h"
#include "base/process.h"
#include "core/backend.h"
#include "core/chat_data.h"
#include "core/text_helpers.h"
#include "memory/file_ops.h"
#include "memory/native_actions.h"
#include "memory/receipt.h"

namespace agent {
namespace {

namespace file_ops = memory::file_ops;
namespace native = memory::native_actions;
using base::Json;

constexpr std::string_view WORKFLOW_UNATTENDED = "Failed: file and native workflows require an attended chat.";

constexpr std::array<std::string_view, 11> WORKFLOW = {
    "listFiles",     "readFile",     "fileOperations",     "mailAccounts", "prepareEmail",  "notesFolders",
    "createNote",    "mailAttachments", "saveMailAttachment", "openFile",  "exportDocument"};

Json offset_arg(const Json& arguments) {
  const auto it = arguments.find("offset");
  return it == arguments.end() || it->is_null() ? Json(0) : *it;
}

// Each operation with only the keys named, in that order.
Json reduced(const Json& operations, std::initializer_list<const char*> keys) {
  Json out = Json::array();
  if (!operations.is_array()) return out;
  for (const Json& operation : operations) {
    Json kept = Json::object();
    for (const char* key : keys) kept[key] = operation.value(key, Json());
    out.push_back(std::move(kept));
  }
  return out;
}

class Workflow {
 public:
  explicit Workflow(std::shared_ptr<const TurnContext> turn) : turn_(std::move(turn)) {}

  bool stopped() const { return turn_->stopped && turn_->stopped(); }

  // The operations' confirmation: a stopped turn answers no, even to a question already open.
  core::ConfirmAnswer approve(const core::ConfirmRequest& request) const {
    if (stopped()) return false;
    core::ConfirmAnswer answer = turn_->confirm(request);
    return stopped() ? core::ConfirmAnswer(false) : answer;
  }

  Json file_operations(const Json& arguments) const {
    file_ops::Files& files = file_ops::FILES();
    const Json operations = arguments.contains("operations") && !arguments["operations"].is_null()
                                ? arguments["operations"]
                                : Json("[]");
    const Json planned = files.plan(operations);
    core::ConfirmRequest request;
    request.title = turn_->say("Apply these file changes?", "לבצע את שינויי הקבצים האלה?");
    request.details = json_text(reduced(planned, {"op", "src", "dst"}), 2);
    request.button = turn_->say("Apply", "בצע");
    if (!said_yes(approve(request))) return blocked("The user did not allow the file changes.");
    Json receipt = files.execute(planned, [this] { return stopped(); });
    receipt["operations"] = reduced(receipt.value("operations", Json::array()), {"op", "src", "dst", "state"});
    return receipt;
  }

  Json native_operation(const std::string& name, const Json& arguments) const {
    const auto arg = [&](const char* key) { return text_arg(arguments, key); };
    const native::Confirm confirm = [this](const core::ConfirmRequest& request) { return approve(request); };
    native::Native operations(options());
    if (name == "mailAccounts") return operations.accounts();
    if (name == "prepareEmail") {
      const std::string attachments = arg("attachments");
      return operations.prepare_email(arg("to"), arg("subject"), arg("body"),
                                      Json(attachments.empty() ? "[]" : attachments), arg("sender"), confirm);
    }
    if (name == "notesFolders") return operations.folders();
    if (name == "createNote") return operations.create_note(arg("title"), arg("body"), arg("folder"), confirm);
    if (name == "mailAttachments") return operations.attachments(arg("message_id"));
    if (name == "saveMailAttachment") {
      return operations.save_attachment(arg("message_id"), arg("attachment_id"), arg("path"), confirm);
    }
    if (name == "openFile") return operations.open_file(arg("path"), arg("app"), confirm);
    if (name == "exportDocument") {
      return operations.export_document(arg("path"), arg("destination"), confirm, renderer());
    }
    throw std::invalid_argument("Unknown file/native workflow tool.");
  }

  Json run(const std::string& name, const Json& arguments) const {
    if (name == "listFiles") return file_ops::FILES().listed(text_arg(arguments, "path"), offset_arg(arguments));
    if (name == "readFile") return file_ops::FILES().read(text_arg(arguments, "path"), offset_arg(arguments));
    if (name == "fileOperations") return file_operations(arguments);
    return native_operation(name, arguments);
  }

 private:
  static native::NativeOptions options() {
    native::NativeOptions options;
    options.files = &file_ops::FILES();
    if (core::has_backend() && core::backend().offers(core::Op::automation_state)) {
      options.observe = [] {
        const std::optional<Json> state = core::backend().chat_data().automation_state();
        if (!state) throw std::runtime_error("The desktop could not be read.");
        return memory::DesktopState::from_json(*state);
      };
    }
    return options;
  }

  static native::Renderer renderer() {
    if (!core::has_backend() || !core::backend().offers(core::Op::export_document_pdf)) return nullptr;
    return [](const std::string& source, const std::string& destination) {
      core::backend().chat_data().export_document_pdf(source, destination);
    };
  }

  std::shared_ptr<const TurnContext> turn_;
};

ToolResult workflow_tool(const std::shared_ptr<const TurnContext>& turn, const std::string& name,
                         const Json& arguments, const Status& status) {
  if (!turn->confirm || !turn->attended) return std::string(WORKFLOW_UNATTENDED);
  turn->state->with([](TurnFacts& facts) { facts.fetched = true; });
  if (turn->ran_workflow) turn->ran_workflow();
  if (status) status(turn->say("Working on your files and apps…", "עובד על הקבצים והאפליקציות…"));
  const Workflow workflow(turn);
  if (workflow.stopped()) throw core::Cancelled();
  Json result;
  try {
    result = workflow.run(name, arguments);
  } catch (const file_ops::FileError& e) {
    result = blocked(e.what());
  } catch (const native::NativeError& e) {
    result = blocked(e.what());
  } catch (const std::system_error& e) {
    result = blocked(e.what());
  } catch (const std::invalid_argument& e) {
    result = blocked(e.what());
  } catch (const base::ProcessError& e) {
    result = blocked(e.what());
  }
  return json_text(result);
}

}  // namespace

void add_workflow_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn) {
  for (const std::string_view tool : WORKFLOW) {
    tools.add_handler(std::string(tool), [turn, name = std::string(tool)](const Json& arguments, const Status& status) {
      return workflow_tool(turn, name, arguments, status);
    });
  }
}

}  // namespace agent
