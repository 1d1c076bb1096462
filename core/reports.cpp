#include "core/reports.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/day_counts.h"
#include "core/debug_log.h"
#include "core/settings.h"
#include "core/usage.h"

namespace core {
namespace {

constexpr double DAY = 86'400;

double number(const base::Json& v) { return v.is_number() ? v.get<double>() : 0.0; }

std::string hours(double seconds) { return fmt::format("{:.1f}h", seconds / 3600); }

std::string saved_time(double seconds) {
  if (seconds >= 3600) return fmt::format("{:.1f} hours", seconds / 3600);
  return fmt::format("{} min", static_cast<long long>(std::nearbyint(seconds / 60)));
}

std::string one_decimal(double v) { return fmt::format("{:.1f}", v); }

// Sums per key over the days the filter keeps, keys in the order first seen.
struct Totals {
  std::vector<std::string> order;
  std::map<std::string, double> sum;
  void add(const std::string& key, double amount) {
    if (!sum.count(key)) order.push_back(key);
    sum[key] += amount;
  }
  double of(const std::string& key) const {
    auto it = sum.find(key);
    return it == sum.end() ? 0 : it->second;
  }
  double total() const {
    double t = 0;
    for (const auto& [k, v] : sum) t += v;
    return t;
  }
};

// The middle of the sorted durations (the upper one of two).
double typical(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return ms.empty() ? 0 : ms[ms.size() / 2];
}

bool has_text(const base::Json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return false;
  if (it->is_string()) return !it->get<std::string>().empty();
  return !(it->is_boolean() && !it->get<bool>());
}

std::string text_of(const base::Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

struct ToolRow {
  std::string tool;
  long calls = 0;
  long failed = 0;
  std::vector<double> ms;
  std::string last_error;
};

struct ModelRow {
  long replies = 0;
  long failed = 0;
  std::vector<double> ms;
};

}  // namespace

std::filesystem::path FEEDBACK_PATH() { return base::files::home() / ".kelbrin_feedback.jsonl"; }

std::string with_commas(long long n) {
  std::string digits = std::to_string(n < 0 ? -n : n);
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return n < 0 ? "-" + out : out;
}

std::string time_report(int days, const std::optional<base::Json>& meetings) {
  double now = base::clock().time();
  std::string recent_after = base::local_day_key(now - days * DAY);
  std::string before_after = base::local_day_key(now - 2 * days * DAY);
  Totals recent, before;
  base::Json time_by_day = _by_day(TIME_PATH());
  for (const auto& [day, apps] : time_by_day.items()) {
    if (!apps.is_object() || day <= before_after) continue;
    Totals& group = day > recent_after ? recent : before;
    for (const auto& [app, seconds] : apps.items()) group.add(app, number(seconds));
  }
  if (recent.total() == 0) return "No time kept yet: Orvessa counts the app in front as you work.";

  std::vector<std::string> apps = recent.order;
  std::stable_sort(apps.begin(), apps.end(), [&](const std::string& a, const std::string& b) {
    return recent.of(a) > recent.of(b);
  });
  if (apps.size() > 12) apps.resize(12);
  std::vector<std::string> lines{
      "In front of the Mac: **" + hours(recent.total()) + "** in the last " +
          std::to_string(days) + " days, " + hours(before.total()) + " the days before.",
      "| App | Last " + std::to_string(days) + " days | " + std::to_string(days) +
          " days before |",
      "|---|---:|---:|"};
  for (const auto& app : apps)
    lines.push_back("| " + app + " | " + hours(recent.of(app)) + " | " + hours(before.of(app)) +
                    " |");
  if (meetings && meetings->is_array()) {
    double busy = 0;
    for (const auto& e : *meetings) {
      if (!e.is_object() || has_text(e, "allDay") || has_text(e, "declined") ||
          has_text(e, "free"))
        continue;
      busy += std::max(0.0, number(e.value("end", base::Json(0))) -
                                number(e.value("start", base::Json(0))));
    }
    lines.push_back("| Meetings (calendar) | " + hours(busy) + " | |");
  }
  return base::text::join(lines, "\n");
}

std::vector<std::string> stats_lines(int days) {
  double now = base::clock().time();
  std::string since = base::local_day_key(now - (days - 1) * DAY);
  base::Json all = stats();
  std::map<std::string, double> recent, ever;
  std::string first_day = base::local_day_key(now);
  bool any_day = false;
  for (const auto& [day, kinds] : all.items()) {
    if (!any_day || day < first_day) first_day = day;
    any_day = true;
    if (!kinds.is_object()) continue;
    for (const auto& [kind, count] : kinds.items()) {
      ever[kind] += number(count);
      if (day >= since) recent[kind] += number(count);
    }
  }
  auto saved = [](const std::map<std::string, double>& counts) {
    double seconds = 0;
    for (const auto& k : STAT_KINDS) {
      auto it = counts.find(std::string(k.key));
      if (it != counts.end()) seconds += it->second * k.seconds_saved;
    }
    return seconds;
  };
  std::string n = std::to_string(days);
  std::vector<std::string> lines{
      "## What Orvessa did for you",
      "About **" + saved_time(saved(recent)) + "** saved in the last " + n + " days, **" +
          saved_time(saved(ever)) + "** since " + first_day + ".",
      "",
      "| | Last " + n + " days | Ever |",
      "|---|---:|---:|"};
  auto count = [](const std::map<std::string, double>& m, std::string_view key) {
    auto it = m.find(std::string(key));
    return it == m.end() ? 0LL : static_cast<long long>(std::llround(it->second));
  };
  for (const auto& k : STAT_KINDS) {
    if (count(ever, k.key) <= 0) continue;
    lines.push_back("| " + std::string(k.label) + " | " + with_commas(count(recent, k.key)) +
                    " | " + with_commas(count(ever, k.key)) + " |");
  }
  long long in_recent = 0, out_recent = 0, in_ever = 0, out_ever = 0;
  base::Json tokens_by_day = usage();
  for (const auto& [day, models] : tokens_by_day.items()) {
    if (!models.is_object()) continue;
    for (const auto& [model, counts] : models.items()) {
      if (!counts.is_array() || counts.size() != 2) continue;
      long long in = static_cast<long long>(number(counts[0]));
      long long out = static_cast<long long>(number(counts[1]));
      in_ever += in;
      out_ever += out;
      if (day >= since) {
        in_recent += in;
        out_recent += out;
      }
    }
  }
  lines.push_back("| Tokens in | " + with_commas(in_recent) + " | " + with_commas(in_ever) + " |");
  lines.push_back("| Tokens out | " + with_commas(out_recent) + " | " + with_commas(out_ever) +
                  " |");
  lines.push_back("");
  return lines;
}

std::string health_report(int days) {
  double now = base::clock().time();
  double since = now - days * DAY;
  std::vector<ToolRow> tools;
  std::map<std::string, ModelRow> models;
  if (auto trace_text = base::files::read(TRACE_PATH())) {
    std::vector<std::string> trace_lines = base::text::split(*trace_text, "\n");
    if (!trace_lines.empty() && trace_lines.back().empty()) trace_lines.pop_back();
    for (const auto& line : trace_lines) {
      auto entry = base::try_parse_json(line);
      if (!entry) break;
      if (!entry->is_object() || number(entry->value("ts", base::Json(0))) < since) continue;
      bool failed = has_text(*entry, "error");
      double ms = number(entry->value("ms", base::Json(0)));
      if (entry->contains("tool")) {
        std::string name = text_of((*entry)["tool"]);
        auto row = std::find_if(tools.begin(), tools.end(),
                                [&](const ToolRow& r) { return r.tool == name; });
        if (row == tools.end()) row = tools.insert(tools.end(), ToolRow{name, 0, 0, {}, {}});
        ++row->calls;
        row->ms.push_back(ms);
        if (failed) {
          ++row->failed;
          row->last_error = text_of((*entry)["error"]);
        }
      } else if (entry->contains("model")) {
        ModelRow& row = models[text_of((*entry)["model"])];
        ++row.replies;
        row.ms.push_back(ms);
        if (failed) ++row.failed;
      }
    }
  }

  long up = 0, down = 0;
  if (auto feedback = base::files::read(FEEDBACK_PATH())) {
    bool readable = true;
    long good = 0, all = 0;
    for (const auto& line : base::text::split(*feedback, "\n")) {
      if (base::text::strip(line).empty()) continue;
      auto rating = base::try_parse_json(line);
      if (!rating || !rating->is_object()) {
        readable = false;
        break;
      }
      ++all;
      if (has_text(*rating, "good")) ++good;
    }
    if (readable) {
      up = good;
      down = all - good;
    }
  }

  std::string n = std::to_string(days);
  std::vector<std::string> lines = stats_lines(days);
  lines.push_back("## Where your time went");
  lines.push_back(time_report(days));
  lines.push_back("");
  lines.push_back("## Tools, last " + n + " days");
  lines.push_back("| Tool | Calls | Failed | Typical | Last error |");
  lines.push_back("|---|---:|---:|---:|---|");
  std::stable_sort(tools.begin(), tools.end(), [](const ToolRow& a, const ToolRow& b) {
    if (a.failed != b.failed) return a.failed > b.failed;
    return a.calls > b.calls;
  });
  for (const auto& t : tools) {
    std::string error = base::text::replace_all(base::text::slice(t.last_error, 0, 80), "|", "/");
    lines.push_back("| " + t.tool + " | " + std::to_string(t.calls) + " | " +
                    std::to_string(t.failed) + " | " + one_decimal(typical(t.ms) / 1000) + "s | " +
                    error + " |");
  }
  lines.push_back("");
  lines.push_back("## Chat replies");
  for (auto& [model, row] : models) {
    std::vector<double> ms = row.ms;
    std::sort(ms.begin(), ms.end());
    double slowest = ms[static_cast<std::size_t>(std::floor(0.9 * ms.size()))];
    lines.push_back("- " + model + ": " + std::to_string(row.replies) + " replies, " +
                    std::to_string(row.failed) + " failed, typically " +
                    one_decimal(typical(ms) / 1000) + "s, slowest tenth " +
                    one_decimal(slowest / 1000) + "s");
  }
  lines.push_back("");
  lines.push_back("## Tokens, last " + n + " days");
  base::Json spent_by_day = usage();
  std::vector<std::string> day_keys;
  for (const auto& [day, m] : spent_by_day.items()) day_keys.push_back(day);
  std::sort(day_keys.begin(), day_keys.end());
  if (day_keys.size() > static_cast<std::size_t>(std::max(days, 0)))
    day_keys.erase(day_keys.begin(), day_keys.end() - std::max(days, 0));
  for (const auto& day : day_keys) {
    std::vector<std::string> parts;
    const base::Json& day_models = spent_by_day[day];
    if (day_models.is_object()) {
      for (const auto& [model, counts] : day_models.items()) {
        if (!counts.is_array() || counts.size() != 2) continue;
        long long in = static_cast<long long>(number(counts[0]));
        long long out = static_cast<long long>(number(counts[1]));
        parts.push_back(model + " " + with_commas(in + out) + " (" + with_commas(in) + " in, " +
                        with_commas(out) + " out)");
      }
    }
    lines.push_back("- " + day + ": " + base::text::join(parts, ", "));
  }
  long long cap = settings()->value("monthly_token_cap", 0LL);
  lines.push_back("- This month: " + with_commas(month_tokens()) +
                  (cap ? " of a " + with_commas(cap) + " cap" : ", no cap (Settings \u2192 AI)"));
  lines.push_back("");
  lines.push_back("## Ratings: " + std::to_string(up) + " \U0001F44D, " + std::to_string(down) +
                  " \U0001F44E");
  return base::text::join(lines, "\n");
}

}  // namespace core
