#pragma once
// The chat's feed tools: the newest posts and the most popular ones of the user's LinkedIn or X
// feed, read in their own Chrome on the profile signed in to it, kept a few minutes so that a
// model asking twice does not read Chrome twice.
#include <memory>

#include "agent/tool_offer.h"
#include "agent/turn_context.h"

namespace agent {

inline constexpr double FEED_FOR = 600;  // seconds a feed result is used again

// readFeed and topPosts.
void add_feed_handlers(TurnTools& tools, const std::shared_ptr<const TurnContext>& turn);

namespace detail {
// Empties the process's feed results.
void _forget_feeds();
}  // namespace detail

}  // namespace agent
