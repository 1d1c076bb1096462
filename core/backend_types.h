#pragma once
// Values that cross the line between the core and the platform's back end.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "base/json.h"

namespace core {

// An opaque handle made by the back end. The core only hands it back and compares two
// handles, which are equal exactly when they hold the same object.
template <class Tag>
class Handle {
 public:
  Handle() = default;
  template <class T>
  static Handle of(std::shared_ptr<T> object) {
    Handle h;
    h.object_ = std::move(object);
    return h;
  }
  // The back end's own object behind the handle; the back end knows its type.
  template <class T>
  std::shared_ptr<T> as() const {
    return std::static_pointer_cast<T>(object_);
  }
  explicit operator bool() const { return object_ != nullptr; }
  friend bool operator==(const Handle& a, const Handle& b) { return a.object_ == b.object_; }

 private:
  std::shared_ptr<void> object_;
};

struct FieldTag;
struct ReadingTag;
// One text element of another application or of the program's own windows. It may outlive
// its element: `field_value` then answers none.
using FieldRef = Handle<FieldTag>;
// One reading aloud, as `speak` hands it out.
using ReadingHandle = Handle<ReadingTag>;

// "en" or "he": a keyboard input source, or the language of a word for the spell checker.
using Layout = std::string;

// A key as the global keyboard listener reports it: a named key ("cmd", "cmd_r", "shift",
// "enter", "esc", "backspace"...) or a character key with the character it types after Shift
// and the current layout (none for a key that types nothing) and its virtual key code.
struct Key {
  std::string name;                      // "" for a character key
  std::optional<std::string> character;  // character keys only
  int key_code = -1;                     // character keys only
  static Key named(std::string key_name) { return Key{std::move(key_name), std::nullopt, -1}; }
  static Key typing(std::string character, int key_code) {
    return Key{"", std::move(character), key_code};
  }
  bool is_named(std::string_view n) const { return !name.empty() && name == n; }
  bool operator==(const Key&) const = default;
};

enum class MouseButton { left, right, middle };

// The platform's own key event as its listener delivers it, with the event's type; only the
// back end looks inside it.
struct KeyEvent {
  int type = 0;
  std::shared_ptr<void> native;
};

struct ScreenPoint {
  double x = 0;
  double y = 0;
};

// A message for the memory, the unit it keeps. `direction` is "sent" or "received" (or
// "saved" and the like for the memory's own sources); `ts` is epoch seconds; `context` is an
// object of string values, or null.
struct MessageRow {
  std::string app;
  std::string channel;
  std::string sender;
  std::string direction;
  std::string text;
  double ts = 0;
  base::Json context = nullptr;
  bool operator==(const MessageRow&) const = default;
};

// A recently changed note ("Notes") or document ("File") for the memory's indexing.
struct DocumentRow {
  std::string app;
  std::string source;
  std::string version;
  std::string title;
  double time = 0;
  std::string text;
  bool operator==(const DocumentRow&) const = default;
};

// What the chat asks the user to allow before an action.
struct ConfirmRequest {
  std::string title;
  std::string details;
  std::optional<std::string> button;
  std::vector<std::string> choices;
  bool always = false;
  std::string kind;  // "app" or "web"
  std::string lang;  // "he" or "en"
};
// true or false, or a text: "always" or the picked choice.
using ConfirmAnswer = std::variant<bool, std::string>;

// What was in front when the chat window opened, passed with a message about the screen.
struct ScreenRecord {
  std::string app;
  std::string title;
  std::string selected;
};
// A file attached to a chat message: its name and its text.
using AttachedFile = std::pair<std::string, std::string>;
// A message sent from the chat window: its text, its PNG pictures (bytes), what was on screen
// and the files attached with it.
struct ChatMessage {
  std::string message;
  std::vector<std::string> png;
  std::optional<ScreenRecord> screen;
  std::vector<AttachedFile> file;
};
using ChatSend = std::function<void(const std::string& message, const std::vector<std::string>& png,
                                    const std::optional<ScreenRecord>& screen,
                                    const std::vector<AttachedFile>& file)>;

// Where a message typed in a field goes: the application, the channel and a context object
// holding only the non-empty facts about the place.
struct MessageContext {
  std::string app;
  std::string channel;
  base::Json context = base::Json::object();
};

// Command and Control held right now, either side.
struct Modifiers {
  bool command = false;
  bool control = false;
};

// The one text window answer `show_result` waits for.
struct ResultFill {
  std::function<void(std::optional<std::string>)> fill;  // the final answer, or none
  std::function<void(const std::string&)> partial;       // the answer so far
};

// A scope whose end posts again the user's keys held back inside it.
class HoldScope {
 public:
  virtual ~HoldScope() = default;
};

// The automation kit's controller of one task's application control; its interface belongs
// to the automation kit, which the back end builds it for.
class AppControl {
 public:
  virtual ~AppControl() = default;
};

// One message of Mail's inbox.
struct MailItem {
  std::string id;
  std::string date;
  std::string sender;
  std::string subject;
  std::string start;  // the message's first words
};

// A browser tab the page tools act on.
struct TabRef {
  std::string browser;
  int window = 0;
  int tab = 0;
  bool operator==(const TabRef&) const = default;
};

using TextMap = std::map<std::string, std::string>;
using Texts = std::vector<std::string>;
using Combos = std::vector<std::pair<std::string, std::string>>;  // (name, combination)

}  // namespace core
