#pragma once
// The one object through which the core and its neighbours reach the platform: the focused
// field, keys, spelling, overlays, windows, notices, speech, gathering for the memory and the
// chat's data and actions.
//
// Every operation is asked of the back end by name at each use (`offers`), never remembered,
// and answered from the table of operations (core/operations.h). Each role is an object of its
// own (`windows()`, `keys()`...) whose interface gives each optional operation's fall-back as
// its default; a role the back end does not hold answers with those defaults.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/backend_role.h"
#include "core/backend_types.h"
#include "core/operations.h"

namespace core {

class TextControl;
class ChatData;
class Application;
class FocusedField;
class Gathering;
class Keys;
class Listeners;
class Notices;
class Overlays;
class Spelling;
class Windows;

class Backend {
 public:
  virtual ~Backend() = default;

  // Whether this back end offers the operation; asked at each use. A required operation is
  // always there; another is there when its role is, and the role offers it.
  bool offers(Op op) const;
  bool offers(std::string_view name) const;

  // ---- The roles. Each is the role's own interface; where the back end holds none, its
  // defaults give the core's fall-backs. They are handed over once, before any other thread
  // starts.
  Application& application() const;
  void set_application(std::shared_ptr<Application> application);
  Windows& windows() const;
  void set_windows(std::shared_ptr<Windows> windows);
  Gathering& gathering() const;
  void set_gathering(std::shared_ptr<Gathering> gathering);
  Notices& notices() const;
  void set_notices(std::shared_ptr<Notices> notices);
  Spelling& spelling() const;
  void set_spelling(std::shared_ptr<Spelling> spelling);
  FocusedField& field() const;
  void set_field(std::shared_ptr<FocusedField> field);
  Keys& keys() const;
  void set_keys(std::shared_ptr<Keys> keys);
  Listeners& listeners() const;
  void set_listeners(std::shared_ptr<Listeners> listeners);
  Overlays& overlays() const;
  void set_overlays(std::shared_ptr<Overlays> overlays);
  ChatData& chat_data() const;
  void set_chat_data(std::shared_ptr<ChatData> chat_data);

 private:
  // The object of the role that holds an operation; null where the back end holds none.
  const BackendRole* role_of(const OpInfo& info) const;

  std::shared_ptr<Application> application_;
  std::shared_ptr<Windows> windows_;
  std::shared_ptr<Gathering> gathering_;
  std::shared_ptr<Notices> notices_;
  std::shared_ptr<Spelling> spelling_;
  std::shared_ptr<FocusedField> field_;
  std::shared_ptr<Keys> keys_;
  std::shared_ptr<Listeners> listeners_;
  std::shared_ptr<Overlays> overlays_;
  std::shared_ptr<ChatData> chat_data_;
};

// The process's one back end. Start-up hands it over once, before any other thread starts;
// without one, the first call fails with BackendLoadError.
Backend& backend();
void set_backend(std::shared_ptr<Backend> b);
bool has_backend();

}  // namespace core
