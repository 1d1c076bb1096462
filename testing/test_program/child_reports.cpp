// In a checked build (a sanitizer compiled in), a sanitizer's finding inside a child process a
// test starts (vimbry, the stand-in programs, the embedding child, the script runtime) ends the
// child with its report on the child's standard error, which the test may never read, and the
// test passes. Here the program points its children's reports into a folder of its own, one
// file per process named by its pid, and the guard fails the test during which a new one came.
#include "testing/test_program/child_reports.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/checked_build.h"
#include "testing/test_program/state_guard.h"

#if defined(ORVESSA_ADDRESS_CHECKED) || defined(ORVESSA_THREAD_CHECKED)
namespace testing {
namespace {

constexpr const char* REPORT_NAME = "report";  // the sanitizers add ".<pid>"

// The folder, made as the program starts. The sanitizers read their options as a process
// starts, so this program's own reports still reach its standard error; its children's, which
// inherit the environment, come here.
std::filesystem::path make_reports_folder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvessa-child-reports-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  for (const char* options : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "TSAN_OPTIONS"}) {
    const char* given = std::getenv(options);
    std::string value = given ? given : "";
    // The last of an option given twice holds.
    value += (value.empty() ? "" : ":") + std::string("log_path=") + pattern + "/" + REPORT_NAME;
    ::setenv(options, value.c_str(), 1);
  }
  return pattern;
}

const std::filesystem::path& reports_folder() {
  static const std::filesystem::path folder = make_reports_folder();
  return folder;
}

std::string text_of(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A file of findings, not of the warnings a sanitizer also writes and goes on after.
bool holds_a_finding(const std::string& text) {
  return text.find("ERROR: ") != std::string::npos || text.find("runtime error: ") != std::string::npos ||
         text.find("WARNING: ThreadSanitizer: ") != std::string::npos;
}

std::string last_read;  // by the guard, after the last test

// The reports' file names, one a line.
std::string reports() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(reports_folder(), ec))
    if (holds_a_finding(text_of(entry.path()))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string text;
  for (const auto& name : names) text += name + "\n";
  last_read = text;
  return text;
}

// Each new report whole, with the process it came from.
std::string new_reports(const std::string& before, const std::string& after) {
  std::string told;
  std::istringstream names(after);
  for (std::string name; std::getline(names, name);) {
    if (before.find(name + "\n") != std::string::npos) continue;
    told += "\nprocess " + name.substr(name.rfind('.') + 1) + ":\n" + text_of(reports_folder() / name);
  }
  return "a child process's sanitizer found a fault" + told;
}

[[maybe_unused]] const bool reports_guarded =
    !reports_folder().empty() && guard_state({"the sanitizer reports of child processes", reports, new_reports});

}  // namespace

bool child_reports_after_the_tests() {
  if (reports_folder().empty()) return false;
  const std::string seen = last_read, now = reports();
  const bool more = now != seen;
  if (more) std::fprintf(stderr, "After the last test, %s\n", new_reports(seen, now).c_str());
  std::error_code ec;
  std::filesystem::remove_all(reports_folder(), ec);
  return more;
}

}  // namespace testing
#else
namespace testing {
bool child_reports_after_the_tests() { return false; }
}  // namespace testing
#endif
