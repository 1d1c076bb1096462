#pragma once
// Running the system programs the local data readers ask (osascript, textutil) and reading
// what the scripts print: records ended by the character 30, fields split at tabs.
#include <string>
#include <string_view>
#include <vector>

namespace mac::detail {

// The standard output of a system program run to its end within `timeout` seconds, bad UTF-8
// replaced. Throws std::runtime_error with the program's error output, trimmed, when it fails,
// and with "<what> did not answer in N seconds" when it runs past its time.
std::string program_output(std::string_view macos_path, const std::vector<std::string>& args, double timeout,
                           std::string_view what);

// The records of a script's output, each split at tabs into at most `fields` parts (the last
// keeping any further tabs), with the line breaks around each record trimmed.
std::vector<std::vector<std::string>> script_records(const std::string& output, std::size_t fields);

}  // namespace mac::detail
