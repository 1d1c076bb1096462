#include "memory/desktop_state.h"

#include <stdexcept>

namespace memory {
namespace {

std::optional<std::int64_t> whole_number(const base::Json& snapshot, const char* key) {
  auto it = snapshot.find(key);
  if (it == snapshot.end() || it->is_null()) return std::nullopt;
  if (!it->is_number() || it->is_number_float())
    throw std::invalid_argument(std::string("desktop state: ") + key + " is not a whole number");
  return it->get<std::int64_t>();
}

std::optional<std::array<double, 2>> position(const base::Json& snapshot) {
  auto it = snapshot.find("cursor");
  if (it == snapshot.end() || it->is_null()) return std::nullopt;
  const base::Json& c = *it;
  if (c.is_array() && c.size() == 2 && c[0].is_number() && c[1].is_number())
    return std::array<double, 2>{c[0].get<double>(), c[1].get<double>()};
  if (c.is_object() && c.contains("x") && c.contains("y") && c["x"].is_number() &&
      c["y"].is_number())
    return std::array<double, 2>{c["x"].get<double>(), c["y"].get<double>()};
  throw std::invalid_argument("desktop state: cursor is not a position");
}

}  // namespace

base::Json DesktopState::to_json() const {
  base::Json out = base::Json::object();
  out["foreground"] = foreground ? base::Json(*foreground) : base::Json();
  out["cursor"] = cursor ? base::Json::array({(*cursor)[0], (*cursor)[1]}) : base::Json();
  out["clipboard"] = clipboard ? base::Json(*clipboard) : base::Json();
  return out;
}

DesktopState DesktopState::from_json(const base::Json& snapshot) {
  if (!snapshot.is_object()) throw std::invalid_argument("desktop state: not a map");
  return DesktopState{whole_number(snapshot, "foreground"), position(snapshot),
                      whole_number(snapshot, "clipboard")};
}

base::Json disturbances(const DesktopState& before, const DesktopState& after) {
  base::Json out = base::Json::object();
  out["foreground"] = before.foreground != after.foreground;
  out["cursor"] = before.cursor != after.cursor;
  out["clipboard"] = before.clipboard != after.clipboard;
  return out;
}

bool disturbed(const base::Json& disturbances) {
  if (!disturbances.is_object()) return false;
  for (const auto& [key, changed] : disturbances.items())
    if (changed.is_boolean() && changed.get<bool>()) return true;
  return false;
}

}  // namespace memory
