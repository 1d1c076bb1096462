#pragma once
// Tools that the main program runs for the model: each is offered with an argument schema made
// at run time from its JSON Schema, and a call crosses the line protocol as one request line
// and one answer line.
#include <optional>
#include <string>

#include "base/json.h"
#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry {

struct RemoteSpec {
  std::string name;
  std::string description;
  std::string parameters;  // a JSON Schema object as JSON text
  std::optional<std::string> replaces;
};

// The generation schema of one JSON Schema node, named by its path. A node nested deeper than
// maximumSchemaDepth is read as a plain string, so a schema from outside cannot exhaust the
// stack.
inline constexpr int maximumSchemaDepth = 32;
platform::fm::Schema dynamicSchema(const base::Json& node, const std::string& name);

class RemoteTool : public Tool {
 public:
  // Throws the framework's schema error when the converted schema is rejected.
  explicit RemoteTool(const RemoteSpec& tool_spec);

  std::string name() const override { return name_; }
  std::string description() const override { return description_; }
  platform::fm::GenerationSchema parameters() const override { return parameters_; }
  // Sets fetched, then asks the main program to run the tool and waits for its answer line.
  std::string call(const platform::fm::GeneratedContent& arguments) override;

 private:
  std::string name_;
  std::string description_;
  platform::fm::GenerationSchema parameters_;
};

}  // namespace vimbry
