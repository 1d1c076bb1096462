#pragma once
// What the program tells the user unasked, and tells once: whether a kind of nudge is wanted
// (`nudge_on`) and the told-once store ~/.kelbrin_nudges.json (`nudge_once`), an object of
// keys told and the epoch seconds each was first told. Keys older than 30 days are forgotten,
// except those of tips ("tip:..."), which stay for good.
#include <string_view>

#include "base/json.h"

namespace memory {

inline constexpr double TOLD_KEEP_SECONDS = 2'592'000;  // 30 days

// The setting `nudges` is on and `nudge_kinds` does not turn the kind off.
bool nudge_on(std::string_view kind);
// True the first time the key is asked about (and records it), false while it is kept. A store
// that cannot be read counts as empty; a failed write throws std::system_error.
bool nudge_once(std::string_view key);
// The told-once keys with the epoch seconds each was told, expired ones dropped; a store that
// cannot be read is empty.
base::Json _load_nudges();

}  // namespace memory
