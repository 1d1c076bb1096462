// The helper program with tools that exist only for its tests: the tool list, runs by name and
// the model's tool calls are tested on these, through the same entry as the real program.
#include <csignal>
#include <stdexcept>

#include "base/text.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/modes.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools.h"

namespace {

namespace fm = platform::fm;
using vimbry::ToolOf;

struct EchoArguments {
  std::string text;
  std::optional<long long> times;
  std::optional<std::string> tone;

  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments",
        {fm::Schema::property("text", "The text to say back", fm::Schema::string()),
         fm::Schema::property("times", "How many times", fm::Schema::integer(), true),
         fm::Schema::property("tone", "How to say it",
                              fm::Schema::choice("Tone", {"plain", "loud"}), true)}));
  }
  static EchoArguments from(const fm::GeneratedContent& c) {
    return {c.text("text"), c.optionalInteger("times"), c.optionalText("tone")};
  }
};

// Says its text back, as often as asked, in the user's language's words.
class Echo : public ToolOf<EchoArguments> {
 public:
  explicit Echo(std::string name) : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  std::string description() const override { return "Say a text back"; }
  std::string call(const EchoArguments& a) override {
    std::string said = a.tone == "loud" ? base::text::upper(a.text) : a.text;
    std::vector<std::string> copies(static_cast<std::size_t>(a.times.value_or(1)), said);
    return vimbry::say("Echo: ", "הד: ") + base::text::join(copies, " ") + " (" +
           vimbry::userMessage.get() + ")";
  }

 private:
  std::string name_;
};

struct NoArguments {
  static fm::GenerationSchema schema() { return fm::GenerationSchema(fm::Schema::object("Arguments", {})); }
  static NoArguments from(const fm::GeneratedContent&) { return {}; }
};

// Asks before it acts, tells what it does, reads outside content and fetches a picture.
class Act : public ToolOf<NoArguments> {
 public:
  std::string name() const override { return "act"; }
  std::string description() const override { return "Act after asking"; }
  std::string call(const NoArguments&) override {
    vimbry::doing("Acting", "פועל");
    vimbry::card({"A card", "", "", "", {}});
    if (!vimbry::confirmed("Act now?", "It acts", "Act")) return "Not done";
    vimbry::fetched = true;
    vimbry::pictures.update([](auto& p) { p.push_back("file:///tmp/kelbrin-test.png"); });
    return "Acted";
  }
};

class Broken : public ToolOf<NoArguments> {
 public:
  std::string name() const override { return "broken"; }
  std::string description() const override { return "Always fails"; }
  std::string call(const NoArguments&) override { throw std::runtime_error("the test tool broke"); }
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  vimbry::begin(vimbry::CommandLine(argc, argv));
  vimbry::setTools({std::make_shared<Echo>("echo"), std::make_shared<Act>(),
                    std::make_shared<Broken>()},
                   {std::make_shared<Echo>("hiddenEcho")});
  vimbry::dispatch(vimbry::programModes());
}
