#pragma once
// What the back end asks of the interface's pop-ups over other applications (the busy mark,
// the ghost text, the selection toolbar and the shortcuts sheet). The interface installs them
// when it loads; until then the back end lacks them.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "core/backend_types.h"

namespace mac {

struct Suggestion;  // the ghost text as the key filter acts on it

// The pop-ups' hide operations run for every key on the listener's thread, so the back end
// reaches them through one pointer, installed once for the whole run, rather than a copy of
// hooks.
class Overlays {
 public:
  virtual ~Overlays() = default;
  virtual void show_busy(const core::FieldRef& field) = 0;
  virtual void show_suggestion(const core::FieldRef& field, const core::Texts& choices,
                               std::function<void(const std::string&)> accept,
                               const std::optional<core::Texts>& labels, bool empty) = 0;
  virtual void hide_suggestion() = 0;
  virtual bool suggestion_shown() = 0;
  // The ghost text showing now; none when none shows.
  virtual std::shared_ptr<const Suggestion> suggestion() = 0;
  virtual void selection_toolbar(double x, double y, const core::Combos& actions,
                                 std::function<void(const std::string&)> run) = 0;
  virtual bool toolbar_contains(double x, double y) = 0;
  virtual void hide_toolbar() = 0;
  virtual void show_shortcuts() = 0;
  virtual void hide_shortcuts() = 0;
};
void set_overlays(Overlays* overlays);
Overlays* overlays();  // any thread

}  // namespace mac
