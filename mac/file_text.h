#pragma once
// The text of a file on disk, for the memory's documents and the files attached in the chat.
#include <filesystem>
#include <optional>
#include <string>

namespace mac {

inline constexpr double TEXTUTIL_TIMEOUT = 30;           // seconds
inline constexpr std::size_t FILE_TEXT_BYTES = 20000000;  // read of a plain file at most
inline constexpr std::size_t BINARY_PROBE = 8000;         // bytes looked at for a zero byte

// A file's text by its lower-cased extension: a PDF's as PDFKit reads it (nothing when it does
// not open); a word processor's document or a page through `textutil -convert txt -stdout`;
// anything else its first bytes as UTF-8, bad sequences replaced, or nothing when a zero byte
// shows it is binary. A file or program error (a time-out included) is logged as "Could not
// read <path>: <error>" and gives nothing. `textutil_timeout` is for tests that would not wait
// the whole half minute.
std::optional<std::string> _file_text(const std::filesystem::path& path, double textutil_timeout = TEXTUTIL_TIMEOUT);

}  // namespace mac
