#pragma once
// The chat's use of the automation browser: one session per chat or task, bound to one tab of
// the Chrome that runs on the chosen profile's copy, serving the chat's browser tools by name.
// The page is read before it is acted on, and what the model sees of it never holds the
// contents of a text field.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/json.h"
#include "core/backend_types.h"
#include "memory/browser.h"
#include "memory/desktop_state.h"
#include "memory/receipt.h"

namespace memory {

// The 22 accessibility roles a page snapshot lists.
extern const std::vector<std::string> ROLES;

// The chat's confirmation callback; empty refuses everything that asks.
using Confirm = std::function<core::ConfirmAnswer(const core::ConfirmRequest&)>;
// The back end's `automation_state`; throws when the desktop cannot be read.
using Observe = std::function<base::Json()>;

// One element a snapshot handed a reference to.
struct ElementRef {
  long long backend = 0;
  std::string name;
  std::string role;
  bool protected_field = false;  // a password or otherwise protected field
  base::Json state;              // control_state at snapshot time
};

// The properties of an accessibility node that form its state ("checked", "disabled",
// "expanded", "selected") mapped to their values.
base::Json control_state(const base::Json& node);

// (main frame id, loader id, URL) of the bound tab: a new document changes the loader id.
struct PageIdentity {
  std::string frame;
  std::string loader;
  std::string url;
  bool operator==(const PageIdentity&) const = default;
};

// The latest screenshot: one visual action may use it, on the page and viewport it shows.
struct Capture {
  std::string id;      // 32 random hexadecimal digits
  std::string target;  // the tab it shows
  PageIdentity identity;
  base::Json viewport;  // {width, height, x, y, dpr, scale} at capture
  long long width = 0;  // the image's size in pixels
  long long height = 0;
  double time = 0;  // monotonic clock at capture
};

// What an action is checked by afterwards: one field of one element the snapshot named.
struct Expectation {
  std::string field;
  base::Json equals;  // a text, a number or a boolean
  ElementRef element;
};

// One page of a snapshot: the lines the model reads of an accessibility tree as the browser
// sent it (Accessibility.getFullAXTree), from its kept node at `offset`, and the references
// those lines hand out, named `prefix`-1, -2 and on. `password_input` says whether a text
// field's element is a password input, which only the browser can tell.
struct PageRead {
  std::vector<std::string> lines;
  base::Json next_offset;  // the offset of the next page, null at the end
  std::map<std::string, ElementRef> refs;
};
PageRead read_page(const base::Json& tree, long long offset, const std::string& prefix,
                   const std::function<bool(const base::Json&)>& password_input);

class Pool;

class Session {
 public:
  explicit Session(Pool& pool) : pool_(pool) {}

  // Runs one browser tool under the pool's lock. Throws BrowserError for refusals before
  // anything was dispatched and for failures of the browser.
  base::Json run(const std::string& name, const base::Json& arguments, const Confirm& confirm);

  std::shared_ptr<Browser> browser() const { return browser_; }
  const std::optional<std::string>& target() const { return target_; }
  // The DevTools session of the attachment to the bound tab.
  const std::optional<std::string>& tab_session() const { return session_; }
  // The references the latest snapshot handed out and that are not yet spent.
  const std::map<std::string, ElementRef>& refs() const { return refs_; }
  const std::optional<Capture>& capture() const { return capture_; }

 private:
  base::Json choose(const Confirm& confirm);
  void ready(const Confirm& confirm);
  void bind(const std::string& target);
  base::Json tab_call(const std::string& method, const base::Json& params = base::Json::object());
  PageIdentity identity();
  base::Json snapshot(long long offset);
  bool password_input(const base::Json& node);
  base::Json tabs();
  base::Json open(const std::string& url, const Confirm& confirm);
  base::Json downloads();
  base::Json show(const Confirm& confirm);
  void fresh(const ElementRef& item);
  std::optional<Expectation> condition(const base::Json& expect);
  bool verify(const Expectation& expected);
  bool verify_within(const Expectation& expected, const PageIdentity& page, double seconds);
  std::string resolve(long long backend);
  void release(const std::string& object);
  base::Json page_function(const std::string& object, std::string_view function,
                           const base::Json& arguments = base::Json::array());
  base::Json page_expression(std::string_view expression);
  base::Json viewport();
  void press_key(const std::string& name, const char* unknown);
  void mouse(const char* type, double x, double y, const char* button, int buttons);
  base::Json act(const std::string& action, const std::string& ref, const std::string& text,
                 const base::Json& expect, const Confirm& confirm);
  base::Json screenshot();
  base::Json visual(const std::string& action, const std::string& capture, const base::Json& points,
                    const std::string& text, const base::Json& expect, const Confirm& confirm);
  base::Json export_pdf(const std::string& destination, const Confirm& confirm);
  std::optional<DesktopState> desktop();
  Receipt receipt(std::string_view status, const std::optional<DesktopState>& before,
                  const base::Json& details);
  void forget_page();

  Pool& pool_;
  std::shared_ptr<Browser> browser_;
  std::optional<std::string> target_;
  std::optional<std::string> session_;
  std::optional<PageIdentity> document_;
  std::shared_ptr<Connection> bound_connection_;
  std::optional<Capture> capture_;
  std::map<std::string, ElementRef> refs_;
  std::set<std::string> frames_;
};

class Pool {
 public:
  struct Options {
    fs::path root = ROOT();
    fs::path chrome_root = CHROME_ROOT();
    fs::path binary;  // empty: the machine's Chrome
    std::optional<bool> headless;  // none: as the platform runs Chrome
  };
  static constexpr std::size_t MAX_SESSIONS = 64;

  Pool();
  explicit Pool(Options options);

  // The profile's Browser, its copy imported on first use; browsers are never dropped.
  std::shared_ptr<Browser> get(const ProfileChoice& profile);
  // The key's Session, made on first use; past 64 the one made first is dropped.
  std::shared_ptr<Session> session(const std::string& key);
  // Whether a chat already has a browser session, for the tool offer.
  bool has_session(const std::string& key) const;

  // The desktop-state probe receipts read; empty for none.
  void set_observe(Observe observe);
  Observe observe() const;

  const fs::path& chrome_root() const { return options_.chrome_root; }
  std::recursive_mutex& lock() const { return lock_; }

 private:
  Options options_;
  bool headless_;
  std::map<std::string, std::shared_ptr<Browser>> browsers_;
  std::map<std::string, std::shared_ptr<Session>> sessions_;
  std::deque<std::string> created_;
  Observe observe_;
  mutable std::mutex observe_lock_;
  mutable std::recursive_mutex lock_;
};

// The application's one pool.
Pool& POOL();

}  // namespace memory
