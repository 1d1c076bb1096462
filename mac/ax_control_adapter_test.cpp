// App control on the simulated Mac's applications, through the back end's Accessibility
// adapter: binding, numbering, acting and reading back, and what the adapter itself reads.
#include "mac/ax_control_adapter.h"

#include <gtest/gtest.h>

#include "base/text.h"
#include "core/chat_data.h"
#include "mac/ax.h"
#include "mac/backend.h"
#include "mac/test_desktop.h"
#include "platform/desktop/accessibility_trees.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/quartz_events.h"
#include "testing/error_text.h"

namespace mac {
namespace {

using memory::app_control::Controller;
using memory::app_control::ControlError;
using memory::app_control::Pool;
using platform::ax::sim::NodePtr;
namespace axsim = platform::ax::sim;

// The numbers a snapshot's lines start with, in order.
std::vector<long long> numbers_in(const base::Json& snapshot) {
  std::vector<long long> out;
  for (const auto& line : base::text::split(snapshot.value("content", ""), "\n"))
    if (line.starts_with("[")) out.push_back(std::stoll(line.substr(1, line.find(']') - 1)));
  return out;
}

// The line of a snapshot that ends with the words given, and its number.
long long number_of(const base::Json& snapshot, const std::string& ending) {
  for (const auto& line : base::text::split(snapshot.value("content", ""), "\n"))
    if (line.ends_with(ending)) return std::stoll(line.substr(1, line.find(']') - 1));
  ADD_FAILURE() << "no line ends with " << ending << " in\n" << snapshot.value("content", "");
  return -1;
}

// The message of the control error an operation raised.
constexpr auto refusal = &::testing::error_text<ControlError>;

// A text field whose application, once a value is set, comes to the front on its own.
class FrontTakingField : public axsim::TextField {
 public:
  static std::shared_ptr<FrontTakingField> make() {
    auto f = std::shared_ptr<FrontTakingField>(new FrontTakingField);
    f->attr("AXRole", "AXTextField");
    return f;
  }
  platform::ax::Error set(const std::string& name, const platform::ax::Value& value) override {
    auto e = TextField::set(name, value);
    if (name == "AXValue") platform::workspace::activate(pid);
    return e;
  }
};

class AppControl : public testing::DesktopTest {
 protected:
  // An editor with one window: a Save button, a subject field, a password box, a Bold checkbox
  // and a tab that can be selected.
  pid_t launch_editor(const std::string& name = "Draftwell") {
    pid_t app = platform::sim::launch({0, name, "com.example.draftwell", "/Applications/" + name + ".app"});
    window = axsim::window("Letter");
    save = axsim::Node::make("AXButton");
    save->attr("AXTitle", "Save").action("AXPress", [this] {
      ++saves;
      return platform::ax::Success;
    });
    subject = axsim::TextField::make("");
    subject->attr("AXPlaceholderValue", "Subject");
    auto secret = axsim::password_box("hunter2");
    auto inside_secret = axsim::Node::make("AXButton");
    inside_secret->attr("AXTitle", "Reveal");
    bold = axsim::Node::make("AXCheckBox");
    bold->attr("AXTitle", "Bold").attr("AXValue", 1).settable("AXValue");
    tab = axsim::Node::make("AXTab");
    tab->attr("AXTitle", "Options").attr("AXSelected", false).settable("AXSelected");
    {
      std::lock_guard lock(axsim::tree_lock());
      window->add(save);
      window->add(subject);
      secret->add(inside_secret);
      window->add(secret);
      window->add(bold);
      window->add(tab);
    }
    axsim::attach_window(app, window);
    return app;
  }

  std::shared_ptr<AXControlAdapter> adapter = std::make_shared<AXControlAdapter>();
  Controller controller{adapter};
  NodePtr window, save, bold, tab;
  std::shared_ptr<axsim::TextField> subject;
  int saves = 0;
};

TEST_F(AppControl, ListsOnlyRegularApplicationsWithALaunchDate) {
  pid_t editor = launch_editor();
  platform::sim::launch({0, "Menu Clock", "com.example.clock", "", platform::ActivationPolicy::accessory});
  platform::sim::launch({0, "Attached", "com.example.attached", "", platform::ActivationPolicy::regular,
                         platform::sim::no_launch_date});
  auto apps = adapter->apps();
  ASSERT_EQ(apps.size(), 1u);  // never this process, which lives in the menu bar
  EXPECT_EQ(apps[0].pid, editor);
  EXPECT_EQ(apps[0].bundle, "com.example.draftwell");
  EXPECT_GT(apps[0].started, 0);
  EXPECT_EQ(controller.inspect("Menu Clock")["status"], "blocked");
}

TEST_F(AppControl, TwoAlikeNamedProcessesAreAmbiguousUntilAPidIsNamed) {
  pid_t first = launch_editor("Draftwell");
  pid_t second = launch_editor("Draftwell");
  auto result = controller.inspect("\u200Edraftwell ");
  EXPECT_EQ(result["status"], "ambiguous");
  EXPECT_EQ(result["reason"], "Choose an exact pid:N process.");
  EXPECT_EQ(result["apps"].size(), 2u);
  EXPECT_FALSE(controller.target());

  result = controller.inspect("pid:" + std::to_string(second));
  EXPECT_EQ(result["status"], "observed");
  EXPECT_EQ(result["target"]["pid"], second);
  EXPECT_EQ(result["background_only"], true);
  EXPECT_EQ(controller.target()->pid, second);
  EXPECT_NE(first, second);
  // A name that only part-matches one application when none matches whole.
  EXPECT_EQ(controller.inspect("pid:" + std::to_string(second) + "0")["status"], "blocked");
  EXPECT_EQ(controller.inspect("draft")["status"], "ambiguous");
}

TEST_F(AppControl, OneWindowIsChosenAloneTwoAreAmbiguous) {
  pid_t app = launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  ASSERT_EQ(snapshot["status"], "observed");
  EXPECT_EQ(snapshot["title"], "Letter");
  EXPECT_TRUE(std::string(snapshot["window"]).starts_with("w-"));
  EXPECT_EQ(std::string(snapshot["window"]).size(), 14u);
  EXPECT_EQ(snapshot["hint"], memory::app_control::HINT);
  EXPECT_EQ(snapshot["truncated"], false);

  Controller other(adapter);
  axsim::attach_window(app, axsim::window("Second letter"));
  auto two = other.snapshot("Draftwell");
  EXPECT_EQ(two["status"], "ambiguous");
  EXPECT_EQ(two["reason"], "Choose a window with selectAppWindow; no focused-window guess was made.");
  ASSERT_EQ(two["windows"].size(), 2u);
  EXPECT_EQ(refusal([&] { other.snapshot("Draftwell", "w-000000000000"); }),
            "Unknown or stale window id. Call appWindows again.");
  // Handles stay while the windows live.
  auto again = other.inspect("Draftwell");
  EXPECT_EQ(again["windows"], two["windows"]);
  auto chosen = other.snapshot("", std::string(two["windows"][1]["id"]));
  EXPECT_EQ(chosen["title"], "Second letter");
  EXPECT_EQ(other.inspect()["windows"][1]["selected"], true);
}

TEST_F(AppControl, ControlsAreNumberedInReadingOrderWithoutSecureFields) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  auto numbers = numbers_in(snapshot);
  ASSERT_EQ(numbers.size(), 4u);
  std::string n0 = std::to_string(numbers[0]);
  std::string content = snapshot["content"];
  EXPECT_EQ(content, "[" + n0 + "] button Save\n[" + std::to_string(numbers[1]) + "] textfield Subject\n[" +
                         std::to_string(numbers[2]) + "] checkbox Bold · value: 1\n[" + std::to_string(numbers[3]) +
                         "] tab Options");
  EXPECT_EQ(content.find("Reveal"), std::string::npos);
  EXPECT_EQ(content.find("hunter2"), std::string::npos);
  // A search keeps only the controls whose words hold it.
  auto found = controller.snapshot("", "", "SAVE");
  EXPECT_EQ(numbers_in(found).size(), 1u);
}

TEST_F(AppControl, NumbersGrowAcrossSnapshotsAndControllersAndAreSpentByAnyAct) {
  launch_editor();
  auto first = numbers_in(controller.snapshot("Draftwell"));
  auto second = numbers_in(controller.snapshot());
  EXPECT_EQ(second.front(), first.back() + 1);
  EXPECT_EQ(refusal([&] { controller.label(first[0]); }),
            "Unknown, stale or different-window control. Call seeApp again.");
  Controller other(adapter);
  auto third = numbers_in(other.snapshot("Draftwell"));
  EXPECT_EQ(third.front(), second.back() + 1);
  EXPECT_EQ(controller.label(second[0]), "Save");

  auto receipt = controller.act("click", second[0]);
  EXPECT_EQ(receipt["attempted"], true);
  EXPECT_EQ(saves, 1);
  for (long long n : second)
    EXPECT_EQ(refusal([&] { controller.label(n); }), "Unknown, stale or different-window control. Call seeApp again.");
  // The other chat's numbers are its own.
  EXPECT_EQ(other.label(third[0]), "Save");
}

TEST_F(AppControl, AClickWithoutExpectIsNeverVerified) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  auto receipt = controller.act("click", number_of(snapshot, "button Save"));
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["reason"], "Dispatch accepted; the intended effect is unverified.");
  EXPECT_EQ(receipt["mechanism"], "accessibility");
  EXPECT_EQ(receipt["action"], "click");
  EXPECT_TRUE(receipt["verification"].is_null());
  EXPECT_EQ(receipt["read_again"], "seeApp");
  EXPECT_EQ(receipt["disturbances"], (base::Json{{"foreground", false}, {"cursor", false}, {"clipboard", false}}));

  // With an expectation that holds after the press, it is.
  snapshot = controller.snapshot();
  auto expect = base::Json{{"number", number_of(snapshot, "tab Options")}, {"field", "title"}, {"equals", "Options"}};
  receipt = controller.act("click", number_of(snapshot, "button Save"), "", "", base::dump(expect));
  EXPECT_EQ(receipt["status"], "verified");
  EXPECT_EQ(receipt["reason"], "Readback matched.");
  EXPECT_EQ(receipt["verification"]["requested"], expect);
  EXPECT_EQ(receipt["verification"]["scope"], "one final field, not the whole task");
}

TEST_F(AppControl, TypingAndSelectingReadBack) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  auto receipt = controller.act("type", number_of(snapshot, "textfield Subject"), "Quarterly report", "Draftwell");
  EXPECT_EQ(receipt["status"], "verified");
  EXPECT_EQ(subject->text(), "Quarterly report");
  EXPECT_EQ(receipt["verification"]["requested"]["field"], "value");

  snapshot = controller.snapshot();
  receipt = controller.act("select", number_of(snapshot, "tab Options"));
  EXPECT_EQ(receipt["status"], "verified");
  EXPECT_EQ(receipt["verification"]["requested"]["equals"], true);

  // A checkbox takes no typed text, and a button no selection.
  snapshot = controller.snapshot();
  EXPECT_EQ(controller.act("type", number_of(snapshot, "checkbox Bold · value: 1"), "x")["reason"],
            "This field has no direct background value setter. Use CDP for web/Electron fields; no keys were sent.");
  EXPECT_EQ(controller.act("select", number_of(snapshot, "button Save"))["reason"],
            "This control has no direct background selection setter.");
  EXPECT_EQ(controller.act("click", number_of(snapshot, "tab Options"))["reason"],
            "This control has no direct AXPress action. No physical mouse fallback was used.");
  EXPECT_EQ(controller.act("keys", number_of(snapshot, "tab Options"))["reason"],
            "Background-only mode blocks keys, menu actions and shared input. Use a direct app operation or "
            "browserAct through CDP.");
  EXPECT_EQ(controller.act("click", number_of(snapshot, "button Save"), "", "Finder")["reason"],
            "The requested app differs from the bound target. Call seeApp for that app first.");
  EXPECT_EQ(saves, 0);
}

TEST_F(AppControl, ATypeThatReadsBackButMovedTheFrontIsUnverified) {
  launch_editor();
  auto field = FrontTakingField::make();
  {
    std::lock_guard lock(axsim::tree_lock());
    window->add(field);
  }
  auto snapshot = controller.snapshot("Draftwell");
  auto receipt = controller.act("type", number_of(snapshot, "textfield"), "hello");
  EXPECT_EQ(field->text(), "hello");
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["reason"], "The application changed shared desktop state; inspect before continuing.");
  EXPECT_EQ(receipt["verification"]["matched"], true);
  EXPECT_EQ(receipt["disturbances"]["foreground"], true);
  EXPECT_EQ(receipt["disturbances"]["clipboard"], false);

  // The pointer and the clipboard count as the front does.
  snapshot = controller.snapshot();
  save->action("AXPress", [] {
    platform::quartz::sim::move_pointer(40, 50);
    platform::pasteboard::clear_contents();
    platform::pasteboard::set_string("copied");
    return platform::ax::Success;
  });
  receipt = controller.act("click", number_of(snapshot, "button Save"));
  EXPECT_EQ(receipt["disturbances"], (base::Json{{"foreground", false}, {"cursor", true}, {"clipboard", true}}));
}

TEST_F(AppControl, AnApplicationRestartedUnderItsNameIsNotTheBoundOne) {
  pid_t app = launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  long long save_number = number_of(snapshot, "button Save");
  platform::sim::quit(app);
  launch_editor();
  const std::string exited = "The selected app exited or restarted. Inspect and select it again.";
  EXPECT_EQ(refusal([&] { controller.label(save_number); }), exited);
  auto receipt = controller.act("click", save_number);
  EXPECT_EQ(receipt["status"], "blocked");
  EXPECT_EQ(receipt["attempted"], false);
  EXPECT_EQ(receipt["reason"], exited);
  EXPECT_EQ(saves, 0);
  // Inspecting by name again binds the new process.
  EXPECT_EQ(controller.snapshot("Draftwell")["status"], "observed");

  // The same pid started again is another process too.
  platform::sim::quit(controller.target()->pid);
  platform::sim::launch({static_cast<pid_t>(controller.target()->pid), "Draftwell", "com.example.draftwell",
                         "/Applications/Draftwell.app", platform::ActivationPolicy::regular,
                         controller.target()->started + 5});
  EXPECT_EQ(refusal([&] { controller.label(1); }), exited);
}

TEST_F(AppControl, AClosedWindowAndAChangedControlSpendTheNumbers) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  long long save_number = number_of(snapshot, "button Save");
  {
    std::lock_guard lock(axsim::tree_lock());
    save->attr("AXTitle", "Save As");
  }
  EXPECT_EQ(refusal([&] { controller.label(save_number); }),
            "The control changed since it was read. Call seeApp again before acting.");
  snapshot = controller.snapshot();
  save_number = number_of(snapshot, "button Save As");
  // Asked before the tree is locked: the controller locks its own state, then the tree.
  const auto editor = static_cast<pid_t>(controller.target()->pid);
  {
    std::lock_guard lock(axsim::tree_lock());
    axsim::application(editor)->remove(window);
  }
  EXPECT_EQ(controller.act("click", save_number)["reason"],
            "The selected window closed or changed. Select a current window; no other window was used.");
}

TEST_F(AppControl, TextAndExpectationLimits) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  long long field = number_of(snapshot, "textfield Subject");
  auto receipt = controller.act("type", field, std::string(12001, 'a'));
  EXPECT_EQ(receipt["reason"], "Text is too long for one native action.");
  EXPECT_EQ(receipt["attempted"], false);

  const std::string shape =
      "expect requires number, field (value/selected/enabled/expanded/title), and a scalar equals.";
  struct Case {
    base::Json expect;
    std::string reason;
  };
  const std::vector<Case> refused{
      {base::Json{{"number", field}, {"field", "value"}, {"equals", "x"}, {"also", 1}}, shape},
      {base::Json{{"number", true}, {"field", "value"}, {"equals", "x"}}, shape},
      {base::Json{{"number", double(field)}, {"field", "value"}, {"equals", "x"}}, shape},
      {base::Json{{"number", field}, {"field", "value"}, {"equals", nullptr}}, shape},
      {base::Json{{"number", field}, {"field", "value"}, {"equals", base::Json::array({"x"})}}, shape},
      {base::Json{{"number", field}, {"field", "colour"}, {"equals", "x"}}, shape},
      {base::Json("{number: 3"), "expect must be JSON with number, field and equals."},
      {base::Json{{"number", field + 100}, {"field", "value"}, {"equals", "x"}},
       "Unknown, stale or different-window control. Call seeApp again."},
  };
  for (const auto& c : refused) {
    auto r = controller.act("type", field, "x", "", c.expect);
    EXPECT_EQ(r["reason"], c.reason) << c.expect.dump();
    EXPECT_EQ(r["status"], "blocked");
  }
  EXPECT_EQ(subject->text(), "");
  // Still current after the refusals: 12,000 characters pass.
  receipt = controller.act("type", field, std::string(12000, 'a'));
  EXPECT_EQ(receipt["status"], "verified");
}

TEST_F(AppControl, AControlThatTurnedSecureOrDisabledIsRefused) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  {
    std::lock_guard lock(axsim::tree_lock());
    bold->attr("AXEnabled", false);
    subject->attr("AXSubrole", "AXSecureTextField");
  }
  EXPECT_EQ(controller.act("click", number_of(snapshot, "checkbox Bold · value: 1"))["reason"],
            "The selected control is disabled.");
  EXPECT_EQ(controller.act("type", number_of(snapshot, "textfield Subject"), "x")["reason"],
            "Password controls cannot be read or edited by these tools.");
  EXPECT_EQ(refusal([&] { controller.label(number_of(snapshot, "textfield Subject")); }),
            "Password controls cannot be read or edited by these tools.");
}

TEST_F(AppControl, RefusedActionsAndAMissingPermission) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  long long save_number = number_of(snapshot, "button Save");
  subject->refuse_value = true;
  auto receipt = controller.act("type", number_of(snapshot, "textfield Subject"), "x");
  EXPECT_EQ(receipt["status"], "failed");
  EXPECT_EQ(receipt["ax_error"], platform::ax::Failure);
  EXPECT_EQ(receipt["reason"], "Accessibility rejected the action; its effect was not verified.");
  EXPECT_FALSE(receipt.contains("read_again"));

  snapshot = controller.snapshot();
  save_number = number_of(snapshot, "button Save");
  axsim::set_trusted(false);
  EXPECT_EQ(refusal([&] { controller.inspect(); }),
            "Accessibility permission is missing. Enable it for Orvessa in System Settings.");
  EXPECT_EQ(controller.act("click", save_number)["reason"], "Inspect the app and select its window first.");
  EXPECT_EQ(saves, 0);
}

TEST_F(AppControl, AWindowLostDuringReadbackIsNamed) {
  launch_editor();
  auto snapshot = controller.snapshot("Draftwell");
  const auto editor = static_cast<pid_t>(controller.target()->pid);
  save->action("AXPress", [this, editor] {
    axsim::application(editor)->remove(window);
    return platform::ax::Success;
  });
  auto expect = base::Json{{"number", number_of(snapshot, "tab Options")}, {"field", "title"}, {"equals", "Options"}};
  auto receipt = controller.act("click", number_of(snapshot, "button Save"), "", "", expect);
  EXPECT_EQ(receipt["status"], "performed_unverified");
  EXPECT_EQ(receipt["reason"], "Readback failed (ControlError); do not replay the action blindly.");
  EXPECT_EQ(receipt["read_again"], "seeApp");
}

TEST_F(AppControl, APoolKeepsSixtyFourControllersByCreation) {
  Pool pool(adapter);
  auto first = pool.session("chat-0");
  for (int i = 1; i < 64; ++i) pool.session("chat-" + std::to_string(i));
  EXPECT_EQ(pool.session("chat-0"), first);  // used a moment ago, still the earliest made
  pool.session("chat-64");
  auto second = pool.session("chat-2");
  pool.session("chat-64");
  EXPECT_EQ(pool.session("chat-2"), second);
  EXPECT_NE(pool.session("chat-0"), first);
}

TEST_F(AppControl, TheAdapterLabelsAndWindows) {
  pid_t app = platform::sim::launch({0, "Webby", "com.example.webby", "/Applications/Webby.app"});
  axsim::wakes_on(app, "AXManualAccessibility");
  auto page = axsim::window("Page");
  auto button = axsim::Node::make("AXButton");
  auto link = axsim::link(std::string(200, 'w'));
  auto password = axsim::password_box("secret");
  {
    std::lock_guard lock(axsim::tree_lock());
    button->add(axsim::static_text("Send"));
    button->add(axsim::static_text("now"));
    password->attr("AXTitle", "Password");
  }
  axsim::attach_window(app, page);
  auto windows = adapter->windows(app);
  ASSERT_EQ(windows.size(), 1u);
  EXPECT_EQ(axsim::messaging_timeouts().back(), (std::pair<pid_t, double>{app, 0.5}));
  EXPECT_EQ(adapter->label(button->element(), "AXButton"), "Send now");
  EXPECT_EQ(adapter->label(link->element(), "AXLink"), std::string(120, 'w'));
  EXPECT_EQ(adapter->label(password->element(), "AXTextField"), "Password");
  auto checkbox = axsim::Node::make("AXCheckBox");
  checkbox->attr("AXTitle", "Bold").attr("AXDescription", "Bold").attr("AXValue", true);
  EXPECT_EQ(adapter->label(checkbox->element(), "AXCheckBox"), "Bold · value: 1");
  auto [ok, value] = adapter->read(checkbox->element(), "AXExpanded");
  EXPECT_FALSE(ok);
  EXPECT_TRUE(adapter->actions(checkbox->element()).empty());
  EXPECT_EQ(axsim::own_process_calls(), 0);
}

TEST_F(AppControl, OneNameStartedTwiceIsTwoProcessesByTheirStart) {
  const pid_t first = platform::sim::launch({0, "Draftwell", "com.example.draftwell", "/Applications/Draftwell.app",
                                             platform::ActivationPolicy::regular, 1'700'000'000.5});
  const pid_t second = platform::sim::launch({0, "Draftwell", "com.example.draftwell",
                                              "/Applications/Draftwell.app", platform::ActivationPolicy::regular,
                                              1'700'000'100.25});
  auto apps = adapter->apps();
  ASSERT_EQ(apps.size(), 2u);
  EXPECT_EQ(apps[0].pid, first);
  EXPECT_EQ(apps[0].started, 1'700'000'000.5);
  EXPECT_EQ(apps[1].pid, second);
  EXPECT_EQ(apps[1].started, 1'700'000'100.25);
  EXPECT_NE(memory::app_control::identity(apps[0]), memory::app_control::identity(apps[1]));
}

TEST_F(AppControl, AFocusedWindowLeftOutOfTheWindowListIsListedOnce) {
  pid_t app = platform::sim::launch({0, "Chatter", "com.example.chatter", "/Applications/Chatter.app"});
  auto listed = axsim::attach_window(app, axsim::window("Listed"));
  auto hidden = axsim::attach_window(app, axsim::window("Conversation"));
  axsim::leave_out_of_windows(app, hidden);
  axsim::focus(app, hidden);
  auto windows = adapter->windows(app);
  EXPECT_EQ(windows, (std::vector<platform::ax::Element>{listed->element(), hidden->element()}));

  // With none listed at all, the children that are windows stand in.
  pid_t bare = platform::sim::launch({0, "Bare", "com.example.bare", ""});
  auto only = axsim::attach_window(bare, axsim::window("Only"));
  axsim::leave_out_of_windows(bare, only);
  {
    std::lock_guard lock(axsim::tree_lock());
    axsim::application(bare)->fail("AXFocusedWindow", platform::ax::CannotComplete);
  }
  EXPECT_EQ(adapter->windows(bare), std::vector<platform::ax::Element>{only->element()});
}

TEST_F(AppControl, AFailingReadIsNeutralAndItsCodeIsKept) {
  launch_editor();
  {
    std::lock_guard lock(axsim::tree_lock());
    bold->fail("AXValue", platform::ax::CannotComplete);
    save->action("AXPress", [] { return platform::ax::CannotComplete; });
  }
  EXPECT_EQ(adapter->get(bold->element(), "AXValue"), std::nullopt);
  EXPECT_FALSE(adapter->read(bold->element(), "AXValue").first);
  EXPECT_EQ(adapter->set(bold->element(), "AXValue", 0), platform::ax::CannotComplete);
  EXPECT_EQ(adapter->press(save->element()), platform::ax::CannotComplete);
  EXPECT_EQ(adapter->label(bold->element(), "AXCheckBox"), "Bold");
  window->stale = true;
  EXPECT_EQ(adapter->pid(window->element()), std::nullopt);
  EXPECT_FALSE(adapter->settable(window->element(), "AXTitle"));
}

TEST_F(AppControl, MenuItemsByPathWholeTitleFirstThenBeginning) {
  pid_t app = platform::sim::launch({0, "Browser", "com.example.browser", ""});
  axsim::attach_menu_bar(
      app, {{.title = "File", .items = {{.title = "New Tab"}}},
            {.title = "View",
             .items = {{.title = "Developer Tools"},
                       {.title = "Developer",
                        .items = {{.title = "View Source"},
                                  {.title = "Allow JavaScript from Apple Events", .checkable = true}}}}}});
  auto app_element = platform::ax::create_application(app);
  auto title_of = [](const std::optional<platform::ax::Element>& item) {
    return item ? _ax_label(*item, "AXTitle") : std::string("(none)");
  };
  struct Case {
    std::string path, title;
  };
  const Case cases[] = {
      {"View > Developer > Allow JavaScript from Apple Events", "Allow JavaScript from Apple Events"},
      {"view\u2192developer\u2192allow javascript", "Allow JavaScript from Apple Events"},
      {"View > developer", "Developer"},  // the whole title before the earlier "Developer Tools"
      {"View > Devel", "Developer Tools"},
      {" > View >  > Developer > View", "View Source"},
      {"View > Developer > Block JavaScript", "(none)"},
      {"Edit", "(none)"},
  };
  for (const auto& c : cases) EXPECT_EQ(title_of(_menu_item(app_element, c.path)), c.title) << c.path;
  // An application without a menu bar has no items.
  pid_t bare = platform::sim::launch({0, "Bare", "com.example.bare", ""});
  EXPECT_EQ(_menu_item(platform::ax::create_application(bare), "File"), std::nullopt);
}

TEST_F(AppControl, RunningApplicationsByNameNeverThisOne) {
  const pid_t chrome = platform::sim::launch({0, "Google Chrome", "com.google.Chrome", ""});
  platform::sim::launch({0, "Chrome Helper", "com.google.Chrome.helper", "", platform::ActivationPolicy::prohibited});
  const pid_t notes = platform::sim::launch({0, "\u200ENotes", "com.apple.Notes", ""});
  EXPECT_EQ(_running("chrome")->pid, chrome);
  EXPECT_EQ(_running("GOOGLE CHROME")->pid, chrome);
  EXPECT_EQ(_running("notes")->pid, notes);
  EXPECT_EQ(_running("Safari"), std::nullopt);
  EXPECT_EQ(_running(""), std::nullopt) << "this program is in front";
  platform::workspace::activate(notes);
  EXPECT_EQ(_running("")->pid, notes);
  EXPECT_EQ(_running("Orvessa"), std::nullopt);
}

// The back end's own operations over the same kit.
class AppControlOperations : public AppControl {
 protected:
  core::Backend& back_end() { return *load_backend(); }
};

TEST_F(AppControlOperations, TheOlderToolsShareOneControllerAndSpeakJson) {
  launch_editor("Brouillon \u00e9t\u00e9");
  const std::string seen = back_end().chat_data().see_app("brouillon");
  EXPECT_NE(seen.find("Brouillon \u00e9t\u00e9"), std::string::npos) << "non-ASCII kept: " << seen;
  auto snapshot = base::Json::parse(seen);
  ASSERT_EQ(snapshot["status"], "observed");
  const long long save_number = number_of(snapshot, "button Save");
  EXPECT_EQ(back_end().chat_data().control_label(static_cast<int>(save_number)), "Save");
  auto receipt = base::Json::parse(back_end().chat_data().use_app("click", static_cast<int>(save_number)));
  EXPECT_EQ(receipt["action"], "click");
  EXPECT_EQ(saves, 1);
  EXPECT_EQ(back_end().chat_data().control_label(static_cast<int>(save_number)), "") << "spent by the act";

  axsim::set_trusted(false);
  EXPECT_EQ(base::Json::parse(back_end().chat_data().see_app("brouillon")),
            (base::Json{{"status", "blocked"},
                        {"reason", "Accessibility permission is missing. Enable it for Orvessa in System Settings."}}));
}

TEST_F(AppControlOperations, EachTaskHasItsControllerAndTheDesktopStateIsRead) {
  auto first = back_end().chat_data().app_control("chat-1");
  EXPECT_EQ(back_end().chat_data().app_control("chat-1"), first);
  EXPECT_NE(back_end().chat_data().app_control("chat-2"), first);
  EXPECT_NE(std::dynamic_pointer_cast<Controller>(first), nullptr);

  platform::quartz::sim::move_pointer(12, 34);
  auto state = back_end().chat_data().automation_state();
  ASSERT_TRUE(state);
  EXPECT_EQ((*state)["foreground"], ::getpid());
  EXPECT_EQ((*state)["cursor"], base::Json::array({12.0, 34.0}));
  EXPECT_TRUE((*state)["clipboard"].is_number_integer());
  for (auto op : {core::Op::app_control, core::Op::automation_state, core::Op::see_app, core::Op::use_app,
                  core::Op::control_label})
    EXPECT_TRUE(back_end().offers(op)) << core::op_info(op).name;
}

}  // namespace
}  // namespace mac
