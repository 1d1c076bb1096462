#pragma once
// The application's name-giving constants: its version, its log, its documents folder, its
// helper program, its update manifest and its menu-bar marks.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::string_view VERSION = "1.1.32";
// Lines of system-framework noise dropped from the error stream.
inline constexpr std::string_view QUIET = "Window move completed without beginning";
inline constexpr std::string_view UPDATE_URL = "https://updates.orvessa.app/version.json";
inline constexpr std::string_view ICON = "\u2328";
inline constexpr std::string_view PAUSED_ICON = "\u2328\u00a0\u23f8";
inline constexpr std::size_t LOG_CAP = 2'000'000;

// ~/Library/Logs/Kelbrin.log under the current home.
std::filesystem::path LOG();
// ~/Kelbrin Files: the documents the chat makes for the user, and the action log's page.
std::filesystem::path FILES_DIR();
// vimbry's executable inside the application, beside the program's own files.
std::filesystem::path VIMBRY();

// Whether the dotted version is a later release than `than`: the parts are compared as whole
// numbers, a version that is a prefix of the other being the smaller. Throws
// std::invalid_argument for a part that is not a whole number.
bool newer(std::string_view version, std::string_view than = VERSION);

// The start-up banner line (without the empty line before it): "=== <local date and time>
// Orvessa <VERSION> on <product version or platform description> <processor> ===".
std::string banner(double now, const std::optional<std::string>& product_version);

// Whether the program runs from its application bundle (as opposed to a development run).
bool in_bundle(const std::filesystem::path& executable);

// The running program's own executable.
std::filesystem::path own_executable();

}  // namespace core
