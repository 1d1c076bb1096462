#pragma once
// Option-Shift-click on a link in any application offers Chrome's profiles to open it in. The
// click is taken at once and decided on a thread of its own, because Accessibility may take
// longer than the system gives a tap; a click that finds no link or no profile is given back
// to the application as it was.
#include <functional>
#include <memory>
#include <string>

#include "platform/desktop/accessibility.h"
#include "platform/desktop/quartz_events.h"

namespace mac {

// Installs the tap once, for the life of the process; `paused` says whether the program is
// paused from its menu, when every click passes.
void start_link_tap(std::function<bool()> paused);

// The web address of the link under a point (Accessibility screen points), or "".
std::string _link_at(double x, double y);
// Breadth first below `hit`: the first other element, not a web area, with a web address and a
// frame that holds the point, edges included; "" when none among the first 300 queued.
std::string _link_inside(const platform::ax::Element& hit, double x, double y);

// The installed tap, or none.
std::shared_ptr<platform::quartz::Tap> _link_tap();

// Turns the installed tap off, waits for the clicks it is still deciding and forgets it, for a
// fresh simulated Mac.
void reset_link_tap();

}  // namespace mac
