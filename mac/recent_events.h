#pragma once
// What the user did lately that the memory keeps as events: the commits they made in the git
// repositories of their home folder, and the pages they visited.
#include <filesystem>
#include <vector>

#include "core/backend_types.h"

namespace mac {

inline constexpr double REPOSITORY_SEARCH_TIMEOUT = 60;  // seconds
inline constexpr double GIT_TIMEOUT = 60;                // seconds, each git run
inline constexpr int COMMITS_PER_REPOSITORY = 200;
inline constexpr int VISITS_AT_MOST = 500;

// The user's own commits (not merges, by the address of the repository's user.email) of the
// last `days` in every repository up to five folders below the home folder, then the pages
// visited in that time. A repository search past its time-out throws std::runtime_error.
std::vector<core::MessageRow> recent_events(int days = 2);

namespace detail {

// The repositories below the home folder whose HEAD moved at or after `cutoff` (epoch seconds):
// the folders holding a ".git" folder whose logs/HEAD changed since then.
std::vector<std::filesystem::path> _repositories(double cutoff);

}  // namespace detail
}  // namespace mac
