#pragma once
// The Markdown texts of the Settings window's Statistics tab and the chat's time tool: where
// the user's time went, what the program did for them, and the health of its tools and models.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"

namespace core {

// Time per application over the last `days` days and the same span before; `meetings` (the
// calendar's events, each {start, end, free, declined, allDay}) adds the busy time.
std::string time_report(int days = 7, const std::optional<base::Json>& meetings = std::nullopt);

std::vector<std::string> stats_lines(int days = 7);

std::string health_report(int days = 7);

std::filesystem::path FEEDBACK_PATH();  // ~/.kelbrin_feedback.jsonl, written by the chat

// 1234567 as "1,234,567".
std::string with_commas(long long n);

}  // namespace core
