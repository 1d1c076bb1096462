#include "vimbry/tools/places/apps.h"

#include <string>
#include <vector>

#include "base/text.h"
#include "platform/desktop/workspace.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

struct AppArguments {
  std::string app;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("app", "The app's name, like Notes or Spotify", fm::Schema::string())}));
  }
  static AppArguments from(const fm::GeneratedContent& content) { return {content.text("app")}; }
};

class OpenApp final : public ToolOf<AppArguments> {
 public:
  std::string name() const override { return "openApp"; }
  std::string description() const override { return "Open an app on the user's computer"; }
  using ToolOf<AppArguments>::call;
  std::string call(const AppArguments& arguments) override {
    doing("Opening the app…", "פותח את האפליקציה…");
    // The name goes to open exactly as the model gave it, and comes back so in the answer.
    if (open({"-a", arguments.app})) return "No app called " + arguments.app;
    return "Opened " + arguments.app;
  }
};

class OpenApps final : public ToolOf<NoArguments> {
 public:
  std::string name() const override { return "listOpenApps"; }
  std::string description() const override { return "The apps open on the user's Mac now, and which one is in front"; }
  using ToolOf<NoArguments>::call;
  std::string call(const NoArguments&) override {
    doing("Checking the open apps…", "בודק אילו אפליקציות פתוחות…");
    std::string front;
    if (auto app = platform::workspace::frontmost_application()) front = app->localized_name;
    std::vector<std::string> lines;
    for (const auto& app : platform::workspace::running_applications()) {
      if (app.activation_policy != platform::ActivationPolicy::regular || app.localized_name.empty()) continue;
      std::string line = "- " + app.localized_name;
      if (!front.empty() && app.localized_name == front) line += say(" (in front)", " (בחזית)");
      lines.push_back(std::move(line));
    }
    return say("All the open apps:", "כל האפליקציות הפתוחות (השמות באנגלית, כמו שהם):") + "\n" +
           base::text::join(lines, "\n");
  }
};

}  // namespace

std::shared_ptr<Tool> makeOpenApp() { return std::make_shared<OpenApp>(); }
std::shared_ptr<Tool> makeOpenApps() { return std::make_shared<OpenApps>(); }

}  // namespace vimbry::places
