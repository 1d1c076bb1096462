#pragma once
// The shape of every tool of the helper program and the tables of tools made at start: the
// tools that may be offered to the model, in the order of the tool list, and the hidden tools
// that only a run by name reaches.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/foundation_models.h"

namespace vimbry {

using Tool = platform::fm::Tool;

// A tool whose arguments are a generable record. Arguments provides
//   static platform::fm::GenerationSchema schema();
//       an object node: its fields in order, each with its guide, optional ones marked, a
//       choice field as a named choice of its raw values;
//   static Arguments from(const platform::fm::GeneratedContent& content);
//       the record read from content that schema() has already accepted.
// Content that does not fit the schema fails with the system's decoding error (a value
// outside a choice: "Unexpected rawValue \"<value>\" for <choice>") and the tool does not run.
template <class Arguments>
class ToolOf : public Tool {
 public:
  platform::fm::GenerationSchema parameters() const override { return Arguments::schema(); }
  std::string call(const platform::fm::GeneratedContent& content) final {
    Arguments::schema().validate(content);
    return call(Arguments::from(content));
  }
  virtual std::string call(const Arguments& arguments) = 0;
};

// The arguments of a tool that takes none.
struct NoArguments {
  static platform::fm::GenerationSchema schema() {
    return platform::fm::GenerationSchema(platform::fm::Schema::object("Arguments", {}));
  }
  static NoArguments from(const platform::fm::GeneratedContent&) { return {}; }
};

using Tools = std::vector<std::shared_ptr<Tool>>;

// Made once at start, before any flag is read and before any thread starts; read-only after.
void setTools(Tools all, Tools hidden);
const Tools& allTools();
const Tools& hiddenTools();
// The first tool of allTools, then of hiddenTools, with exactly this name; null when none.
std::shared_ptr<Tool> toolNamed(std::string_view name);

// --tools: the JSON array of {"name", "description", "parameters"} for allTools, with no line
// feed after it. A schema that cannot be encoded is an empty object.
void writeToolList();

// --tool: one ToolCall line in, the tool's status and confirmation lines, then the
// {"result", "fetched", "pictures"} line. A line that is no ToolCall ends with
// "Bad --tool call" and status 1.
void runOneTool();

}  // namespace vimbry
