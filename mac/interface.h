#pragma once
// The program's interface as the Mac back end's own services see it: the core's windows role,
// and what the back end's alerts, panels and field readers ask of the interface besides. ui/
// implements it, and the composition root hands it to the back end; until then each member
// gives the answer of an interface that shows nothing of its own.
#include <memory>
#include <optional>
#include <string>

#include "core/windows.h"

namespace platform {
class Image;
class View;
class Window;
}  // namespace platform

namespace mac {

class Interface : public core::Windows {
 public:
  // The interface is laid out right to left: by default, when the settings' interface
  // language is Hebrew.
  virtual bool rtl();
  // A view's content laid out right to left.
  virtual void mirror(const std::shared_ptr<platform::View>&) {}
  // The application's mark at a size in points: a plain symbol by default.
  virtual std::shared_ptr<platform::Image> mark_icon(double size);
  // The selection as a synthetic Command-C gives it, the clipboard put back afterwards.
  virtual std::optional<std::string> copy_selection() { return std::nullopt; }
  // Whether a window of the program's own is the clipboard window's panel.
  virtual bool is_clipboard_panel(const platform::Window&) { return false; }
  // The window server's number of the chat window while it is open, on the main thread.
  virtual std::optional<int> chat_window_number() { return std::nullopt; }
};

// The interface the back end was handed, or the defaults of none; from any thread.
Interface& interface();

// An interface text of the back end's own (an alert, a menu item) as the interface shows it.
std::string tr(const std::string& text);

}  // namespace mac
