#pragma once
// What feeds the memory in the background: the gatherer (every MEMORY_EVERY seconds: the front
// chat, the Messages database, the front window, the meetings, the notes, documents, commits
// and pages, and the vectors of new rows) and the notification reader (every second), plus
// the store's new-rows hook that fires the tasks waiting for a message.
#include <string>
#include <vector>

#include "core/controller.h"
#include "memory/memory.h"

namespace memory {

inline constexpr double MEMORY_EVERY = 10;  // seconds between two passes of the gatherer
inline constexpr long SOURCES_EVERY = 60;   // the sources are indexed every 60th pass
inline constexpr long TEXTS_EVERY = 6;      // the Messages database and meetings, every 6th
inline constexpr double SOURCES_KEEP = 90;  // days the sources' rows are kept
inline constexpr int VECTORS_PER_PASS = 200;
inline constexpr double NOTIFICATIONS_EVERY = 1;
inline constexpr double MESSAGE_TASK_AGE = 3600;  // a received row older than this fires nothing

// The applications whose rows are pruned after SOURCES_KEEP days.
extern const std::vector<std::string> SOURCE_APPS;
// Values of `app` that are sources, never chats: no message task fires for them.
extern const std::vector<std::string> KEPT_SOURCES;

// The gatherer's thread body; returns once the controller stops.
void remember_loop(core::TextControl& c);
// The notification reader's thread body; returns at once when the back end reads no
// notifications, else once the controller stops.
void notification_loop(core::TextControl& c);

// The store's new-rows hook: fires the message tasks for fresh received chat rows.
void _fire_messages(const std::vector<MessageRow>& rows);

// Keeps the notes and documents changed in the last `days` days in pieces (a document that may
// hold a secret is dropped and marked "secret"), the commits and pages of those days, and
// prunes the sources' rows older than SOURCES_KEEP days. Store errors reach the caller.
void index_sources(int days = 2);
// Keeps the transcript and summary of every finished meeting in pieces, once per version.
void index_meetings();

namespace detail {
// One pass of the gatherer, numbered from 0; a failure is logged and ends the pass.
void remember_pass(long pass);
// Forgets that the Messages database was read far back in this run.
void forget_texts_read();
}  // namespace detail

}  // namespace memory
