#pragma once
// The spans the readers of the Mac's own records count back by, in seconds.

namespace mac {

inline constexpr double DAY = 86'400;

}  // namespace mac
