#pragma once
// The roles the Mac back end is made of, each built on the services of its own.
#include <memory>

#include "core/overlays.h"

namespace core {
class Application;
class FocusedField;
class ChatData;
class Gathering;
class Keys;
class Listeners;
class Notices;
class Spelling;
}

namespace mac {

std::shared_ptr<core::Application> application_role();
struct Suggestion;

std::shared_ptr<core::FocusedField> field_role();
std::shared_ptr<core::ChatData> chat_data_role();
std::shared_ptr<core::Gathering> gathering_role();
std::shared_ptr<core::Notices> notices_role();
std::shared_ptr<core::Spelling> spelling_role();
std::shared_ptr<core::Keys> keys_role();
std::shared_ptr<core::Listeners> listeners_role();

// The overlays of the Mac's own services: the fixes menus, which are all they offer. The pop-ups
// over other applications are the interface's: ui derives the program's overlays from these, and
// start-up hands them to the back end in their place; until then the back end lacks the pop-ups.
class Overlays : public core::Overlays {
 public:
  bool offers(core::Op op) const override;

  void show_fixes(const core::FieldRef& field, const std::string& word, const core::Texts& fixes,
                  std::optional<long> start, std::function<void(const std::string&)> pick) override;
  void hide_fixes() override;
  bool fixes_shown() override;
  bool fixes_contains(double x, double y) override;

  // The ghost text showing now; none when none shows. The key filter takes it with Tab, for
  // every key on the listener's thread, and the core's role knows nothing of the filter's
  // ghost text (its rectangle, its menu titles), so the Mac's overlays add it.
  virtual std::shared_ptr<const Suggestion> suggestion() const { return nullptr; }
};
std::shared_ptr<Overlays> overlays_role();

}  // namespace mac
