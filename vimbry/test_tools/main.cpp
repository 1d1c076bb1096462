// The helper program with tools that exist only for its tests: the tool list, runs by name and
// the model's tool calls are tested on these, through the same entry as the real program.
#include <csignal>
#include <stdexcept>

#include "base/files.h"
#include "base/regex.h"
#include "base/text.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/message_reset.h"
#include "vimbry/modes.h"
#include "vimbry/shortcuts.h"
#include "vimbry/state.h"
#include "vimbry/test_stand_in_tools.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools.h"

namespace {

namespace fm = platform::fm;
using vimbry::NamedTool;
using vimbry::NoArguments;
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

// Asks before it acts, tells what it does, reads outside content and fetches a picture.
class Act : public ToolOf<NoArguments> {
 public:
  explicit Act(std::string name = "act") : name_(std::move(name)) {}
  std::string name() const override { return name_; }
  std::string description() const override { return "Act after asking"; }
  std::string call(const NoArguments&) override {
    vimbry::doing("Acting", "פועל");
    vimbry::card({"A card", "", "", "", {}});
    if (!vimbry::confirmed("Act now?", "It acts", "Act")) return "Not done";
    vimbry::fetched = true;
    vimbry::pictures.with([](auto& p) { p.push_back("file:///tmp/kelbrin-test.png"); });
    return "Acted";
  }

 private:
  std::string name_;
};

// Asks which day, with the days as choices, and says back the answer line it read.
class PickDay : public ToolOf<NoArguments> {
 public:
  std::string name() const override { return "pickDay"; }
  std::string description() const override { return "Ask which day"; }
  std::string call(const NoArguments&) override {
    base::Json question = {{"confirm", {{"title", "Which day?"}, {"details", ""}, {"choices", {"Today", "Tomorrow"}}}}};
    return vimbry::exchange(question).value_or("(no answer)");
  }
};

class Broken : public ToolOf<NoArguments> {
 public:
  std::string name() const override { return "broken"; }
  std::string description() const override { return "Always fails"; }
  std::string call(const NoArguments&) override { throw std::runtime_error("the test tool broke"); }
};

struct RouteArguments {
  std::string to;
  std::optional<std::string> mode;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("to", "", fm::Schema::string()),
                      fm::Schema::property("mode", "", fm::Schema::string(), true)}));
  }
  static RouteArguments from(const fm::GeneratedContent& c) { return {c.text("to"), c.optionalText("mode")}; }
};

// Routes with figures by car and on foot, none by public transport.
class Directions : public ToolOf<RouteArguments> {
 public:
  std::string name() const override { return "getDirections"; }
  std::string description() const override { return "Route to a place"; }
  std::string call(const RouteArguments& a) override {
    if (a.mode == "transit") return "No public transport route to " + a.to + " now.";
    if (a.mode == "walking") return a.to + ": 95 min, 7.9 km from here";
    return vimbry::say(a.to + ": 23 min, 12.5 km from here", a.to + ": 23 דקות, 12.5 ק\"מ מכאן");
  }
};

int nextShown = 5;

struct WhenArguments {
  std::string when;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object("Arguments", {fm::Schema::property("when", "", fm::Schema::string())}));
  }
  static WhenArguments from(const fm::GeneratedContent& c) { return {c.text("when")}; }
};

// Lists the lines of ~/events.txt, one card each; refuses without the file.
class Events : public ToolOf<WhenArguments> {
 public:
  std::string name() const override { return "getEvents"; }
  std::string description() const override { return "Read the calendar"; }
  std::string call(const WhenArguments& a) override {
    auto file = base::files::read(std::string(std::getenv("HOME")) + "/events.txt");
    if (!file) return "Orvessa may not read the calendar: System Settings, Privacy & Security, Calendars";
    std::vector<std::string> lines;
    for (const auto& line : base::text::split(*file, "\n")) {
      if (line.empty() || (a.when == "next" && static_cast<int>(lines.size()) >= nextShown)) continue;
      lines.push_back(line);
      vimbry::card({line, a.when, "", "", {}});
    }
    return base::text::join(lines, "\n") + vimbry::shownAsCards();
  }
};

std::string quoteSaid;

struct SymbolArguments {
  std::string symbol;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object("Arguments", {fm::Schema::property("symbol", "", fm::Schema::string())}));
  }
  static SymbolArguments from(const fm::GeneratedContent& c) { return {c.text("symbol")}; }
};

// A price for any symbol but NONE (no price) and FAIL (throws).
class Quote : public ToolOf<SymbolArguments> {
 public:
  std::string name() const override { return "getQuote"; }
  std::string description() const override { return "A market price"; }
  std::string call(const SymbolArguments& a) override {
    if (a.symbol == "FAIL") throw std::runtime_error("the quote service is down");
    if (a.symbol == "NONE") return "No price for NONE";
    quoteSaid = vimbry::say(a.symbol + " trades at 123.45 USD.", a.symbol + " נסחרת ב-123.45 דולר.");
    return "{\"symbol\":\"" + a.symbol + "\",\"price\":123.45}";
  }
};

std::optional<std::string> firstGroup(std::string_view pattern, std::string_view text) {
  base::Regex regex(pattern, base::re::IGNORECASE);
  auto m = regex.search(text);
  if (!m) return std::nullopt;
  return m->group(1);
}

// Questions read off plain phrases, so each test names the shortcut it wants.
vimbry::ShortcutQuestions questions() {
  vimbry::ShortcutQuestions q;
  q.savedTrip = [](std::string_view typed, const std::vector<std::string>&) -> std::optional<vimbry::Trip> {
    auto place = firstGroup(R"re(how long to (work|home))re", typed);
    if (!place) return std::nullopt;
    return vimbry::Trip{*place, firstGroup(R"re(\b(driving|walking|transit)\b)re", typed)};
  };
  q.savedAddress = [](std::string_view pattern) -> std::optional<std::string> {
    if (pattern.starts_with("(?:work|office)")) return "1 Work Street";
    return std::nullopt;
  };
  q.knownMode = [](std::string_view) { return std::nullopt; };
  q.meetingAsked = [](std::string_view typed, const std::vector<std::string>&) -> std::optional<int> {
    if (auto n = firstGroup(R"re(meeting (\d) ahead)re", typed)) return std::stoi(*n);
    return std::nullopt;
  };
  q.dayAsked = [](std::string_view typed, std::string_view) { return firstGroup(R"re(calendar for (\w+))re", typed); };
  q.quoteAsked = [](std::string_view typed) { return firstGroup(R"re(price of (\w+))re", typed); };
  q.setNextShown = [](int n) { nextShown = n; };
  q.setQuoteSaid = [](std::string said) { quoteSaid = std::move(said); };
  q.quoteSaid = [] { return quoteSaid; };
  return q;
}

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  vimbry::begin(vimbry::CommandLine(argc, argv));
  vimbry::setTools({std::make_shared<Echo>("echo"), std::make_shared<Act>(),
                    std::make_shared<Broken>()},
                   // Stand-ins for the program's own tools, found by name by the tool choice and
                   // the shortcuts; kept out of the tool list so that it stays the test's own.
                   {std::make_shared<Echo>("hiddenEcho"), std::make_shared<NamedTool>("searchWeb"),
                    std::make_shared<NamedTool>("readWikipedia"), std::make_shared<NamedTool>("getWeather"),
                    std::make_shared<NamedTool>("findImage"), std::make_shared<NamedTool>("findContact"),
                    std::make_shared<Directions>(), std::make_shared<Events>(),
                    std::make_shared<Quote>(), std::make_shared<Act>("reminders"),
                    std::make_shared<PickDay>()});
  vimbry::setShortcutQuestions(questions());
  vimbry::onEachMessage([] { nextShown = 5; });
  vimbry::dispatch(vimbry::programModes());
}
