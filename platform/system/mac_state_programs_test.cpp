// The stand-ins of the programs that tell the Mac's state (pmset's battery, sysctl, route,
// scutil, system_profiler), of Notes' search and of Spotlight's, as the tools read them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "base/files.h"
#include "base/json.h"
#include "base/process.h"
#include "base/regex.h"
#include "base/text.h"
#include "platform/system/system_programs.h"
#include "platform/system/test_sim_dir.h"

namespace platform {
namespace {

class MacStatePrograms : public SimDirTest {
 protected:
  base::ProcessResult run(const std::string& program, std::vector<std::string> args) {
    base::ProcessOptions options;
    options.argv = {program_path(program)};
    options.argv.insert(options.argv.end(), args.begin(), args.end());
    return base::run_process(options, {}, 60);
  }
  void write(const std::string& name, const std::string& json) { base::files::write_atomic(dir / name, json); }
};

TEST_F(MacStatePrograms, TheMachinesOwnFigures) {
  auto level = run("/usr/sbin/sysctl", {"-n", "kern.memorystatus_level"});
  ASSERT_EQ(level.exit_code, 0) << level.err;
  EXPECT_TRUE(base::Regex(R"re(\d{1,3}\n)re").fullmatch(level.out)) << level.out;
  EXPECT_EQ(run("/usr/sbin/sysctl", {"-n", "hw.memsize"}).exit_code, 1);

  auto power = run("/usr/bin/pmset", {"-g", "batt"});
  ASSERT_EQ(power.exit_code, 0) << power.err;
  EXPECT_TRUE(base::Regex(R"re(Now drawing from '(AC|Battery) Power'\n( -InternalBattery-0 \(id=1\)\t\d+%; [^\n]+ present: true\n)?)re")
                  .fullmatch(power.out))
      << power.out;
}

// Spotlight's query: the kinds by type tree, the change date against the start of a day, and a
// query it cannot read refused rather than read as matching nothing.
TEST_F(MacStatePrograms, SpotlightFindsFilesByKindAndChangeDate) {
  const std::filesystem::path folder = dir / "home";
  for (const char* name : {"a.txt", "b.pdf", "c.json", "d.py", "e.png", "deep/f.md"}) {
    std::filesystem::create_directories((folder / name).parent_path());
    base::files::write_atomic(folder / name, "x");
  }
  const std::filesystem::path old = folder / "old.txt";
  base::files::write_atomic(old, "x");
  std::filesystem::last_write_time(old, std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 10));
  auto found = [&](const std::string& query) {
    auto ran = run("/usr/bin/mdfind", {"-onlyin", folder.string(), query});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    auto lines = base::text::split(base::text::strip(ran.out), "\n");
    for (auto& line : lines) line = std::filesystem::path(line).lexically_relative(folder).string();
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(found(R"q(kMDItemFSContentChangeDate >= $time.today(-1) && (kMDItemContentTypeTree == "public.text" || kMDItemContentTypeTree == "public.composite-content") && kMDItemContentTypeTree != "public.source-code" && kMDItemContentTypeTree != "public.json")q"),
            (Names{"a.txt", "b.pdf", "deep/f.md"}));
  EXPECT_EQ(found(R"q(kMDItemContentTypeTree == "public.text" && kMDItemFSContentChangeDate < $time.today(-5))q"),
            Names{"old.txt"});
  // Last used is the access time; a type may be given bare, as the file tools give it.
  const std::filesystem::path read_lately = folder / "read-lately.txt";
  base::files::write_atomic(read_lately, "x");
  std::filesystem::last_write_time(read_lately,
                                   std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 10));
  EXPECT_EQ(found("(kMDItemLastUsedDate >= $time.today(-1) || kMDItemFSContentChangeDate >= $time.today(-1)) && "
                  "kMDItemContentTypeTree == public.content && kMDItemContentTypeTree != public.source-code && "
                  "kMDItemContentTypeTree != public.json"),
            (Names{"a.txt", "b.pdf", "deep/f.md", "e.png", "old.txt", "read-lately.txt"}));
  EXPECT_EQ(run("/usr/bin/mdfind", {"-onlyin", folder.string(), "kMDItemLastUsedDate < $time.today(-5)"}).out, "");
  auto refused = run("/usr/bin/mdfind", {"-onlyin", folder.string(), "kMDItemContentTypeTree == \"public.text"});
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_NE(refused.err.find("the query cannot be read"), std::string::npos) << refused.err;
}

// Words rather than comparisons: a file answers when its name or text holds every word.
TEST_F(MacStatePrograms, SpotlightFindsFilesByTheirWords) {
  const std::filesystem::path folder = dir / "home";
  std::filesystem::create_directories(folder / "Notes");
  base::files::write_atomic(folder / "Budget 2027.txt", "Rent and travel");
  base::files::write_atomic(folder / "Notes" / "plan.md", "The BUDGET for travel, draft");
  base::files::write_atomic(folder / "other.md", "nothing here");
  auto found = [&](const std::string& query) {
    auto ran = run("/usr/bin/mdfind", {"-onlyin", folder.string(), query});
    EXPECT_EQ(ran.exit_code, 0) << ran.err;
    std::vector<std::string> lines;
    for (const auto& line : base::text::split(base::text::strip(ran.out), "\n"))
      if (!line.empty()) lines.push_back(std::filesystem::path(line).lexically_relative(folder).string());
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  using Names = std::vector<std::string>;
  EXPECT_EQ(found("budget"), (Names{"Budget 2027.txt", "Notes/plan.md"}));
  EXPECT_EQ(found("budget travel"), (Names{"Budget 2027.txt", "Notes/plan.md"}));
  EXPECT_EQ(found("budget draft"), Names{"Notes/plan.md"});
  EXPECT_EQ(found("   "), Names{});
}

TEST_F(MacStatePrograms, TheDefaultRouteGoesThroughTheTunnelTheSimulatedVpnSets) {
  bool routed = base::Regex(R"re(\n\S+\t00000000\t)re").contains(base::files::read("/proc/net/route").value_or(""));
  auto plain = run("/sbin/route", {"-n", "get", "default"});
  if (!routed) {
    EXPECT_EQ(plain.exit_code, 1);
    GTEST_SKIP() << "this machine has no default route";
  }
  EXPECT_TRUE(base::Regex(R"re(  interface: \S+\n)re").contains(plain.out)) << plain.out;
  write("network_services.json", R"({"tunnel": "utun3"})");
  EXPECT_NE(run("/sbin/route", {"-n", "get", "default"}).out.find("  interface: utun3\n"), std::string::npos);
}

TEST_F(MacStatePrograms, TheVpnServicesAndBluetoothDevicesAreTheSimulatedMacs) {
  auto none = run("/usr/sbin/scutil", {"--nc", "list"});
  EXPECT_EQ(none.out, "Available network connection services in the current set (*=enabled):\n");
  write("network_services.json",
        R"({"services": [{"name": "Office VPN", "type": "IPSec", "connected": true}, {"name": "Home", "connected": false}]})");
  auto lines = base::text::split(run("/usr/sbin/scutil", {"--nc", "list"}).out, "\n");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_TRUE(lines[1].starts_with("* (Connected)") && lines[1].find("\"Office VPN\" [IPSec]") != std::string::npos)
      << lines[1];
  EXPECT_TRUE(lines[2].starts_with("* (Disconnected)") && lines[2].find("\"Home\" [VPN]") != std::string::npos)
      << lines[2];

  write("bluetooth.json", R"({"connected": ["AirPods Pro", "Magic Keyboard"], "not_connected": ["Old Speaker"]})");
  auto report = base::parse_json(run("/usr/sbin/system_profiler", {"SPBluetoothDataType", "-json"}).out);
  const auto& controller = report["SPBluetoothDataType"][0];
  EXPECT_EQ(controller["device_connected"].size(), 2u);
  EXPECT_TRUE(controller["device_connected"][1].contains("Magic Keyboard"));
  EXPECT_TRUE(controller["device_not_connected"][0].contains("Old Speaker"));
  EXPECT_EQ(run("/usr/sbin/system_profiler", {"SPDisplaysDataType"}).exit_code, 1);
}

TEST_F(MacStatePrograms, NotesSearchFindsByNameOrTextIgnoringCase) {
  std::string notes = R"({"notes": [{"name": "Groceries", "text": "Milk and eggs", "modified": 1750000000},
      {"name": "Diary", "text": "milk secret", "modified": 1750000000, "locked": true},
      {"name": "Long", "text": ")" + std::string(2000, 'x') + R"(", "modified": 1750000000}]})";
  write("notes.json", notes);
  auto found = run("/usr/bin/osascript", {"-e", "-- notes search\non run argv\nend run", "MILK"});
  ASSERT_EQ(found.exit_code, 0) << found.err;
  auto records = base::text::split(found.out, "\x1e");
  ASSERT_EQ(records.size(), 3u) << found.out;
  EXPECT_TRUE(base::Regex(R"re(Groceries\t\w+day, \d\d \w+ 2025 at \d\d:\d\d:\d\d\tMilk and eggs)re").fullmatch(records[0]))
      << records[0];
  EXPECT_TRUE(records[1].starts_with("Diary\t") && records[1].ends_with("\t(locked)")) << records[1];
  EXPECT_EQ(records[2], "\n");

  auto all = run("/usr/bin/osascript", {"-e", "-- notes search", ""});
  auto cut = base::text::split(all.out, "\x1e")[2];
  EXPECT_EQ(cut.size() - cut.rfind('\t') - 1, 1500u);
}

}  // namespace
}  // namespace platform
