// The composition root hands the macOS back end to the core: through the core's backend(),
// the real back end reads and writes the focused field of the simulated Mac.
#include "core/backend.h"

#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/focused_field.h"
#include "platform/desktop/accessibility_sim.h"
#include "platform/desktop/workspace.h"
#include "platform/sim/sim_desktop.h"

namespace app {
namespace {

namespace ax = platform::ax;

TEST(Backend, TheCoreReachesTheSimulatedMacThroughTheMacBackEnd) {
  platform::sim::reset_desktop();
  pid_t pid = platform::sim::launch({0, "Notes", "com.apple.Notes", "/Applications/Notes.app"});
  platform::workspace::activate(pid);
  auto window = ax::sim::Node::make("AXWindow");
  auto field = ax::sim::TextField::make("שלום 😀 I cna go", "AXTextArea");
  window->add(field);
  ax::sim::attach(pid, window);
  ax::sim::focus(pid, field);

  auto startup = make_startup();
  ASSERT_TRUE(startup.backend);
  core::set_backend(startup.backend);
  core::Backend& b = core::backend();
  EXPECT_EQ(b.field().front_app(), "Notes");
  auto [ref, text] = b.field().focused_text();
  ASSERT_EQ(text, "שלום 😀 I cna go");
  EXPECT_EQ(b.field().caret(ref), 15);
  b.field().set_text(ref, *text, "שלום 😀 I can go");
  EXPECT_EQ(field->text(), "שלום 😀 I can go");
  EXPECT_TRUE(b.field().caret_at_end(ref, "שלום 😀 I can go"));
  core::set_backend(nullptr);
  platform::sim::reset_desktop();
}

}  // namespace
}  // namespace app
