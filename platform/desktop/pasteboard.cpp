#include "platform/desktop/pasteboard.h"

#include <algorithm>
#include <limits>
#include <mutex>

#include "base/clock.h"

namespace platform::pasteboard {
namespace {

struct Board {
  std::mutex mu;
  long change_count = 0;
  std::vector<Item> items;
  // Types of the first item whose data comes later: the monotonic time it is delivered.
  std::map<std::string, double> due;
};

bool delivered(const Board& b, const std::string& type) {
  auto it = b.due.find(type);
  return it == b.due.end() || base::clock().monotonic() >= it->second;
}

Board& board() {
  static auto* b = new Board;
  return *b;
}

}  // namespace

std::optional<std::string> Item::data_for_type(const std::string& type) const {
  for (const auto& [t, bytes] : data)
    if (t == type) return bytes;
  return std::nullopt;
}

void Item::set_data(const std::string& type, std::string bytes) {
  for (auto& [t, b] : data)
    if (t == type) {
      b = std::move(bytes);
      return;
    }
  data.emplace_back(type, std::move(bytes));
}

long clear_contents() {
  auto& b = board();
  std::lock_guard lock(b.mu);
  b.items.clear();
  b.due.clear();
  return ++b.change_count;
}

long change_count() {
  auto& b = board();
  std::lock_guard lock(b.mu);
  return b.change_count;
}

bool write_objects(std::vector<Item> items) {
  auto& b = board();
  std::lock_guard lock(b.mu);
  for (auto& item : items) b.items.push_back(std::move(item));
  return true;
}

bool set_data(const std::string& bytes, const std::string& type) {
  auto& b = board();
  std::lock_guard lock(b.mu);
  if (b.items.empty()) b.items.emplace_back();
  b.items.front().set_data(type, bytes);
  b.due.erase(type);
  return true;
}

bool set_string(const std::string& text, const std::string& type) { return set_data(text, type); }

std::vector<Item> items() {
  auto& b = board();
  std::lock_guard lock(b.mu);
  std::vector<Item> out = b.items;
  // A promise is kept when the items are read, or the data is left out when it never comes.
  if (!out.empty())
    std::erase_if(out.front().data, [&](const auto& entry) { return !delivered(b, entry.first); });
  return out;
}

std::vector<std::string> types() {
  auto& b = board();
  std::lock_guard lock(b.mu);
  std::vector<std::string> out;
  for (const auto& item : b.items)
    for (const auto& [t, bytes] : item.data)
      if (std::find(out.begin(), out.end(), t) == out.end()) out.push_back(t);
  return out;
}

std::optional<std::string> data_for_type(const std::string& type) {
  auto& b = board();
  std::lock_guard lock(b.mu);
  if (b.items.empty() || !delivered(b, type)) return std::nullopt;
  return b.items.front().data_for_type(type);
}

std::optional<std::string> string_for_type(const std::string& type) { return data_for_type(type); }

namespace sim {
void reset() {
  auto& b = board();
  std::lock_guard lock(b.mu);
  b.items.clear();
  b.due.clear();
  b.change_count = 0;
}

void promise(const std::string& type, std::string bytes, std::optional<double> after) {
  auto& b = board();
  std::lock_guard lock(b.mu);
  if (b.items.empty()) b.items.emplace_back();
  b.items.front().set_data(type, std::move(bytes));
  b.due[type] = after ? base::clock().monotonic() + *after
                      : std::numeric_limits<double>::infinity();
}
}  // namespace sim

}  // namespace platform::pasteboard
