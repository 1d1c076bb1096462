#include "core/undo_refs.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>

#include "base/regex.h"
#include "base/text.h"
#include "core/app_info.h"

namespace core {
namespace {

base::Json reference(std::string_view kind, base::Json id) {
  return base::Json{{"kind", std::string(kind)}, {"id", std::move(id)}};
}

bool filled(const base::Json& object, const char* key) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return false;
  return !((it->is_string() || it->is_object() || it->is_array()) && it->empty());
}

constexpr std::array<std::string_view, 3> EXPORTING = {"exportDocument", "browserExportPDF",
                                                       "saveMailAttachment"};

std::optional<base::Json> undo_of_receipt(std::string_view tool, const base::Json& receipt) {
  if (filled(receipt, "undo")) return receipt["undo"];
  bool exports = std::find(EXPORTING.begin(), EXPORTING.end(), tool) != EXPORTING.end();
  if (exports && filled(receipt, "path") && filled(receipt, "fingerprint")) {
    base::Json ref = reference(undo_kind::FILE_RESULT, receipt["path"]);
    ref["fingerprint"] = receipt["fingerprint"];
    return ref;
  }
  return std::nullopt;
}

}  // namespace

std::optional<base::Json> _undo_of(std::string_view tool, std::string_view result) {
  static const base::Regex EVENT_ID(R"re(Event id: (\S+))re");
  static const base::Regex TASK_NUMBER(R"re((?:Scheduled|Goal started), number ([0-9]+))re");
  if (result.starts_with("{")) {
    std::optional<base::Json> parsed = base::try_parse_json(result);
    if (parsed && parsed->is_object()) return undo_of_receipt(tool, *parsed);
  }
  if (tool == "createEvent" || tool == "sendInvite") {
    if (auto m = EVENT_ID.search(result)) return reference(undo_kind::EVENT, m->group(1));
  }
  if (auto m = TASK_NUMBER.search(result)) {
    // A number too long to be a task's is no reference.
    try {
      return reference(undo_kind::TASK, std::stoll(m->group(1)));
    } catch (const std::out_of_range&) {
      return std::nullopt;
    }
  }
  if (tool == "makeDocument" && result.starts_with(FILES_DIR().string()))
    return reference(undo_kind::FILE, base::text::strip(result));
  return std::nullopt;
}

}  // namespace core
