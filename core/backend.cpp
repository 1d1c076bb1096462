#include "core/backend.h"

#include <mutex>

#include "base/text.h"
#include "core/application.h"
#include "core/chat_data.h"
#include "core/focused_field.h"
#include "core/gathering.h"
#include "core/keys_role.h"
#include "core/listeners.h"
#include "core/notices.h"
#include "core/overlays.h"
#include "core/spelling_role.h"
#include "core/windows.h"

namespace core {
namespace {

// A row with its partners still by name, as the table spells them ("read_feed, page_open").
struct Row {
  Op op;
  std::string_view name;
  OpKind kind;
  Role role;
  std::string_view partners;
};

#define ORVESSA_OP_ROW(name, kind, role, ...) \
  Row{Op::name, #name, OpKind::kind, Role::role, #__VA_ARGS__},
constexpr Row ROWS[] = {ORVESSA_OPERATIONS(ORVESSA_OP_ROW)};
#undef ORVESSA_OP_ROW

std::optional<Op> row_named(std::string_view name) {
  for (const Row& row : ROWS)
    if (row.name == name) return row.op;
  return std::nullopt;
}

std::vector<OpInfo> make_table() {
  std::vector<OpInfo> table;
  for (const Row& row : ROWS) {
    OpInfo info{row.op, row.name, row.kind, row.role, {}};
    for (const std::string& partner : base::text::split(std::string(row.partners), ","))
      if (auto op = row_named(base::text::strip(partner))) info.partners.push_back(*op);
    table.push_back(std::move(info));
  }
  return table;
}

std::mutex backend_mutex;
std::shared_ptr<Backend> the_backend;

}  // namespace

const std::vector<OpInfo>& operations() {
  static const std::vector<OpInfo> table = make_table();
  return table;
}

const OpInfo& op_info(Op op) { return operations().at(static_cast<std::size_t>(op)); }

std::optional<Op> op_named(std::string_view name) {
  for (const auto& info : operations())
    if (info.name == name) return info.op;
  return std::nullopt;
}

[[noreturn]] void BackendRole::missing(Op op) {
  throw BackendLoadError(std::string("The back end has no ") + std::string(op_info(op).name));
}

bool Backend::offers(Op op) const {
  const OpInfo& info = op_info(op);
  if (info.kind == OpKind::required) return true;
  const BackendRole* role = role_of(info);
  return role != nullptr && role->offers(op);
}

const BackendRole* Backend::role_of(const OpInfo& info) const {
  switch (info.role) {
    case Role::application: return application_.get();
    case Role::windows: return windows_.get();
    case Role::gathering: return gathering_.get();
    case Role::notices: return notices_.get();
    case Role::spelling: return spelling_.get();
    case Role::field: return field_.get();
    case Role::keys: return keys_.get();
    case Role::listeners: return listeners_.get();
    case Role::overlays: return overlays_.get();
    case Role::chat_data: return chat_data_.get();
  }
  return nullptr;
}

namespace {

// Where the back end holds no object of a role, the role's own defaults: what the core does
// without any of its operations.
template <class R>
R& held_or_defaults(const std::shared_ptr<R>& held) {
  // Never destroyed: a detached thread may still ask a role while statics are torn down at exit.
  static R* defaults = new R;
  return held ? *held : *defaults;
}

}  // namespace

Application& Backend::application() const { return held_or_defaults(application_); }
void Backend::set_application(std::shared_ptr<Application> application) {
  application_ = std::move(application);
}
Windows& Backend::windows() const { return held_or_defaults(windows_); }
void Backend::set_windows(std::shared_ptr<Windows> windows) { windows_ = std::move(windows); }
Gathering& Backend::gathering() const { return held_or_defaults(gathering_); }
void Backend::set_gathering(std::shared_ptr<Gathering> gathering) {
  gathering_ = std::move(gathering);
}
Notices& Backend::notices() const { return held_or_defaults(notices_); }
void Backend::set_notices(std::shared_ptr<Notices> notices) { notices_ = std::move(notices); }
Spelling& Backend::spelling() const { return held_or_defaults(spelling_); }
void Backend::set_spelling(std::shared_ptr<Spelling> spelling) { spelling_ = std::move(spelling); }
FocusedField& Backend::field() const { return held_or_defaults(field_); }
void Backend::set_field(std::shared_ptr<FocusedField> field) { field_ = std::move(field); }
Keys& Backend::keys() const { return held_or_defaults(keys_); }
void Backend::set_keys(std::shared_ptr<Keys> keys) { keys_ = std::move(keys); }
Listeners& Backend::listeners() const { return held_or_defaults(listeners_); }
void Backend::set_listeners(std::shared_ptr<Listeners> listeners) {
  listeners_ = std::move(listeners);
}
Overlays& Backend::overlays() const { return held_or_defaults(overlays_); }
void Backend::set_overlays(std::shared_ptr<Overlays> overlays) { overlays_ = std::move(overlays); }
ChatData& Backend::chat_data() const { return held_or_defaults(chat_data_); }
void Backend::set_chat_data(std::shared_ptr<ChatData> chat_data) {
  chat_data_ = std::move(chat_data);
}

bool Backend::offers(std::string_view name) const {
  auto op = op_named(name);
  return op && offers(*op);
}

Backend& backend() {
  std::lock_guard lock(backend_mutex);
  if (!the_backend)
    throw BackendLoadError("No back end for this platform: Orvessa runs on macOS only");
  return *the_backend;
}

void set_backend(std::shared_ptr<Backend> b) {
  std::lock_guard lock(backend_mutex);
  the_backend = std::move(b);
}

bool has_backend() {
  std::lock_guard lock(backend_mutex);
  return the_backend != nullptr;
}

}  // namespace core
