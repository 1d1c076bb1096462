#pragma once
// The receipt: the one result of every acting operation of the automation kit, and of the
// tool handlers that wrap them. A JSON object whose `status` says how far the operation is
// proven; the producer adds what it knows (`mechanism`, `target`, `action`, `verification`,
// `disturbances`, `reason`, `undo`, ...) in its own order. Honest by rule: "verified" only
// after a read-back matched; anything only dispatched is "performed_unverified".
#include <string>
#include <string_view>

#include "base/json.h"

namespace memory {

using Receipt = base::Json;

namespace receipt_status {
inline constexpr std::string_view VERIFIED = "verified";
inline constexpr std::string_view PERFORMED_UNVERIFIED = "performed_unverified";
inline constexpr std::string_view FAILED = "failed";    // attempted, refused or broken by the target
inline constexpr std::string_view BLOCKED = "blocked";  // nothing dispatched; `reason` says why
inline constexpr std::string_view PARTIAL = "partial";  // a file batch stopped part way
// Observations are no receipts, but speak the same way.
inline constexpr std::string_view OBSERVED = "observed";
inline constexpr std::string_view AMBIGUOUS = "ambiguous";
inline constexpr std::string_view SELECTED = "selected";
}  // namespace receipt_status

// Whether a receipt says nothing happened: "failed" or "blocked".
inline bool refused(const Receipt& receipt) {
  if (!receipt.is_object()) return false;
  auto it = receipt.find("status");
  if (it == receipt.end() || !it->is_string()) return false;
  const std::string& status = it->get_ref<const std::string&>();
  return status == receipt_status::FAILED || status == receipt_status::BLOCKED;
}

}  // namespace memory
