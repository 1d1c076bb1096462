#pragma once
// AppKit's general pasteboard (NSPasteboard): items of typed data, the change count that moves
// with every clearing, and the readers and writers of plain strings. On any thread: the
// pasteboard server orders the calls.
//
// The simulated Mac keeps one pasteboard in the process's memory; tests read and write it as
// any other program on the desktop would.
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::pasteboard {

// The uniform type identifiers the program reads and writes.
inline constexpr const char* TypeString = "public.utf8-plain-text";
inline constexpr const char* TypeRTF = "public.rtf";
inline constexpr const char* TypeHTML = "public.html";
inline constexpr const char* TypePNG = "public.png";
inline constexpr const char* TypeTIFF = "public.tiff";
// The marker a secret's copy carries (a one-time code, a password): it pastes as any copy, but
// clipboard histories leave it out.
inline constexpr const char* TypeConcealed = "org.nspasteboard.ConcealedType";

// NSPasteboardItem: one piece of data in each of its types, in the order written.
struct Item {
  std::vector<std::pair<std::string, std::string>> data;
  std::optional<std::string> data_for_type(const std::string& type) const;
  void set_data(const std::string& type, std::string bytes);
};

// clearContents: empties the pasteboard; the new change count.
long clear_contents();
long change_count();
// writeObjects: adds the items after those on the pasteboard; true when written.
bool write_objects(std::vector<Item> items);
// setString:forType: on the first item (made when there is none).
bool set_string(const std::string& text, const std::string& type = TypeString);
bool set_data(const std::string& bytes, const std::string& type);
std::vector<Item> items();
// The types of every item, each once, in order.
std::vector<std::string> types();
// The first item's data of that type.
std::optional<std::string> string_for_type(const std::string& type = TypeString);
std::optional<std::string> data_for_type(const std::string& type);

namespace sim {
void reset();
}

}  // namespace platform::pasteboard
