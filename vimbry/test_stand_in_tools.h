#pragma once
// Tools that stand in for the program's own in tests: by name alone, or with a body the test
// gives.
#include <functional>
#include <string>
#include <utility>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry {

// Answers with its own name, so the tool choice and the registry can find it.
class NamedTool : public Tool {
 public:
  explicit NamedTool(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  std::string description() const override { return "stands in for " + name_; }
  platform::fm::GenerationSchema parameters() const override {
    return platform::fm::GenerationSchema(platform::fm::Schema::object("Arguments", {}));
  }
  std::string call(const platform::fm::GeneratedContent&) override { return name_; }

 private:
  std::string name_;
};

// Answers with what the test's body returns for the arguments.
class ScriptedTool : public Tool {
 public:
  using Body = std::function<std::string(const platform::fm::GeneratedContent&)>;
  ScriptedTool(std::string name, Body body) : name_(std::move(name)), body_(std::move(body)) {}
  std::string name() const override { return name_; }
  std::string description() const override { return name_; }
  platform::fm::GenerationSchema parameters() const override {
    return platform::fm::GenerationSchema(platform::fm::Schema::object("A", {}));
  }
  std::string call(const platform::fm::GeneratedContent& c) override { return body_(c); }

 private:
  std::string name_;
  Body body_;
};

}  // namespace vimbry
