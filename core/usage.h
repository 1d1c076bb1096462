#pragma once
// The tokens spent per day and model, and the optional monthly cap.
#include <filesystem>
#include <mutex>
#include <string>

#include "base/json.h"

namespace core {

std::filesystem::path USAGE_PATH();  // ~/.kelbrin_usage.json
std::mutex& _USAGE_LOCK();

// {"YYYY-MM-DD": {"<model>": [input tokens, output tokens]}}
base::Json usage();

// Adds what a vendor's usage object says to today's entry of the model ("?" when unnamed).
void spent(const std::string& model, const base::Json& vendor_usage);

long long month_tokens();  // this month's input plus output tokens of every model
bool over_cap();           // a monthly cap is set and this month reached it

}  // namespace core
