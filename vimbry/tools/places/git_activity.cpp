#include "vimbry/tools/places/git_activity.h"

#include <algorithm>
#include <cmath>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "platform/stores/calendar.h"
#include "platform/system/file_metadata.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/tool_text.h"

namespace vimbry::places {
namespace {

namespace fm = platform::fm;

constexpr std::size_t answerLength = 8000;

}  // namespace

fm::GenerationSchema DaysArguments::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("days", "How many days back, 1 for today", fm::Schema::integer(), true)}));
}

DaysArguments DaysArguments::from(const fm::GeneratedContent& content) { return {content.optionalInteger("days")}; }

int GitActivity::daysBack(std::optional<long long> days) {
  if (!days) return 6;
  if (*days <= 1) return 0;
  return static_cast<int>(std::min<long long>(*days, 90) - 1);
}

std::vector<std::string> GitActivity::repositories(double since) {
  std::string output = outputOf("/usr/bin/find", {base::files::home().string(), "-maxdepth", "5", "(", "-name",
                                                  "Library", "-o", "-name", "node_modules", "-o", "-name", ".*", "!",
                                                  "-name", ".git", ")", "-prune", "-o", "-name", ".git", "-print"});
  std::vector<std::string> found;
  for (const std::string& line : base::text::split(output, "\n")) {
    if (line.empty()) continue;
    auto changed = platform::content_modification_date(line + "/logs/HEAD");
    if (!changed || *changed < since) continue;
    std::size_t slash = line.rfind('/');
    found.push_back(slash == std::string::npos ? "" : line.substr(0, slash));
  }
  return found;
}

std::string GitActivity::call(const DaysArguments& arguments) {
  doing("Reading your commits…", "קורא את ה-commits שלך…");
  platform::Calendar calendar = platform::Calendar::current();
  double start = calendar.adding_days(calendar.start_of_day(base::clock().time()), -daysBack(arguments.days));
  std::string since = "--since=" + std::to_string(static_cast<long long>(std::floor(start)));
  std::vector<std::string> blocks;
  for (const std::string& repository : repositories(start)) {
    Ran address = run("/usr/bin/git", {"-C", repository, "config", "user.email"});
    if (!address.ok || address.said.empty()) continue;
    Ran log = run("/usr/bin/git", {"-C", repository, "log", "--branches", "--no-merges", "--author=" + address.said,
                                   since, "--date=format:%a %d %b %H:%M", "--format=- %ad %s", "-n", "30"});
    if (log.ok && !log.said.empty())
      blocks.push_back("## " + base::text::valid_utf8(repository) + "\n" + log.said);
  }
  if (blocks.empty()) return say("No commits of yours then.", "אין commits שלך בזמן הזה.");
  return base::text::grapheme_prefix(base::text::join(blocks, "\n\n"), answerLength);
}

}  // namespace vimbry::places
