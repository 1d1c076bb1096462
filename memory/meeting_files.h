#pragma once
// A recorded meeting's files: the live transcript, the notes the model writes, and the marker
// left while recording. They share one base path, the meetings folder and the local start
// time; everything that reads meetings (the window, the memory, the chat's tools) reads them
// through these functions.
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace memory::meetings {

std::filesystem::path MEETINGS_DIR();  // ~/Documents/Kelbrin Meetings, against $HOME at each use

inline constexpr std::size_t MEETING_CHUNK = 30000;  // piece size of a vendor with none of its own
inline constexpr double MEETING_TIMEOUT = 180;       // seconds, each model call on a meeting
inline constexpr double MEETING_STAMP = 60;          // least seconds between two time stamps
inline constexpr std::size_t MEETING_PIECE = 800;    // the memory's piece size for meeting files
// A time stamp at the start of a line.
inline constexpr std::string_view STAMP = R"re(^\[\d+(:\d\d){1,2}\] )re";

// The base name of a meeting started at `epoch`, local time: "2026-10-13 09.54.53".
std::string base_name(double epoch);

struct MeetingPaths {
  std::filesystem::path transcript;
  std::filesystem::path notes;
  std::filesystem::path marker;
};
MeetingPaths meeting_paths(const std::filesystem::path& base);

// Every meeting with a transcript, newest first; empty when the folder cannot be read.
std::vector<std::filesystem::path> list_meetings();
// Every meeting whose recording marker is still there, oldest first.
std::vector<std::filesystem::path> interrupted_meetings();

// (title, rest) of a meeting's notes: the title from a first line "# ...", else empty.
std::pair<std::string, std::string> split_title(std::string_view notes);
std::string meeting_title(const std::filesystem::path& base);
// The first line of four words or more of the notes, else of the transcript: a line to know
// the meeting by, or empty.
std::string meeting_preview(const std::filesystem::path& base);
// Seconds as "01:03", or from an hour on as "1:02:03".
std::string clock(double seconds);

// The text without time stamps at the starts of its lines.
std::string without_stamps(std::string_view transcript);

namespace detail {
// The meeting's start in epoch seconds: from its name, else the transcript's change time.
double _meeting_time(const std::filesystem::path& base);
}  // namespace detail

}  // namespace memory::meetings
