#pragma once
// Readers of the user's own data that the system guards with Full Disk Access: Messages'
// texts, the call history and the names of Contacts that say who wrote or called.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace mac {

inline constexpr double APPLE_EPOCH = 978307200;  // 2001-01-01 UTC, the base of Apple's times

std::filesystem::path MESSAGES_DB();    // ~/Library/Messages/chat.db
std::filesystem::path CALLS_DB();       // ~/Library/Application Support/CallHistoryDB/...
std::filesystem::path ADDRESS_BOOKS();  // ~/Library/Application Support/AddressBook

// From the last 9 digits of a phone number, or a lower-cased e-mail address, to the person's
// name ("first last", else the organisation); the first name found for a key is kept. Read
// from Contacts' own files, without asking for the Contacts permission.
using ContactNames = std::map<std::string, std::string>;
ContactNames contact_names();

// Messages' texts, as the query reads them: bound with the cut-off (Messages' nanoseconds since
// 2001) and TEXTS_LIMIT. Named here for the benchmark, which times SQLite's read alone beside.
inline constexpr std::int64_t TEXTS_LIMIT = 20000;
extern const char* const _TEXTS_SQL;

// Messages' texts (SMS and iMessage) of the last `days`, oldest first, at most 20000; none
// without Full Disk Access. Texts that may hold a secret are left out.
std::vector<core::MessageRow> recent_texts(int days = 2);

// One line a call, newest first: "Tue 03 Mar 14:05 · outgoing · Dana · 2:07 · Phone".
// Nothing at all without Full Disk Access.
std::optional<std::vector<std::string>> recent_calls(int days = 7, int count = 40);

// Who a handle (a number or an address) is: its contact's name, else the handle itself.
std::string _who(const std::string& handle, const ContactNames& names);

namespace detail {
// A phone number's key: its digits, the last 9 of them, so that one number written with the
// country code, with a leading 0 or with neither gives one key.
std::string _digits(std::string_view number);
}  // namespace detail

}  // namespace mac
