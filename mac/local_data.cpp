#include "mac/local_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <system_error>
#include <unordered_map>

#include "base/clock.h"
#include "base/files.h"
#include "base/text.h"
#include "core/secrets.h"
#include "mac/permissions.h"
#include "mac/protected_database.h"
#include "mac/time_spans.h"
#include "platform/documents/typed_stream.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view ATTACHMENT_MARK = "\xEF\xBF\xBC";  // U+FFFC

constexpr const char* _HANDLES_SQL = "SELECT ROWID, id FROM handle";
constexpr const char* _CHATS_SQL = "SELECT ROWID, display_name, chat_identifier FROM chat";

constexpr double CALL_SECONDS_BOUND = 1e11;  // some 3,000 years
constexpr const char* _CALLS_SQL = R"sql(
SELECT ZDATE, ZDURATION, ZORIGINATED, ZANSWERED, ZADDRESS, ZNAME, ZSERVICE_PROVIDER
FROM ZCALLRECORD
WHERE ZDATE > ? AND typeof(ZDATE) IN ('integer', 'real')
ORDER BY ZDATE DESC
LIMIT ?)sql";

// Phone numbers first, then e-mail addresses; the last column tells which the value is.
constexpr const char* CONTACTS_SQL = R"sql(
SELECT ZABCDRECORD.ZFIRSTNAME, ZABCDRECORD.ZLASTNAME, ZABCDRECORD.ZORGANIZATION,
       ZABCDPHONENUMBER.ZFULLNUMBER, 1
FROM ZABCDPHONENUMBER JOIN ZABCDRECORD ON ZABCDRECORD.Z_PK = ZABCDPHONENUMBER.ZOWNER
UNION ALL
SELECT ZABCDRECORD.ZFIRSTNAME, ZABCDRECORD.ZLASTNAME, ZABCDRECORD.ZORGANIZATION,
       ZABCDEMAILADDRESS.ZADDRESS, 0
FROM ZABCDEMAILADDRESS JOIN ZABCDRECORD ON ZABCDRECORD.Z_PK = ZABCDEMAILADDRESS.ZOWNER)sql";

fs::path application_support() {
  return base::files::home() / "Library" / "Application Support";
}

std::vector<fs::path> address_book_files() {
  std::vector<fs::path> found;
  std::error_code error;
  fs::recursive_directory_iterator it(ADDRESS_BOOKS(),
                                      fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::string name = it->path().filename().string();
    if (name.starts_with("AddressBook-v") && name.ends_with(".abcddb") &&
        it->is_regular_file(error))
      found.push_back(it->path());
  }
  // The main book before the books of each account below it, the same way every time.
  std::sort(found.begin(), found.end());
  return found;
}

std::string person_name(const std::string& first, const std::string& last,
                        const std::string& organisation) {
  std::string name = base::text::strip(base::text::strip(first) + " " + base::text::strip(last));
  return name.empty() ? base::text::strip(organisation) : name;
}

// A text's words: the plain text, else the characters of its styled body, as valid UTF-8
// without the marks that stand for attachments and the white space around them. The plain text
// is read where the statement holds it: most need no change and are copied once, into the row.
std::string words_of(std::string_view text, std::optional<std::span<const unsigned char>> body) {
  std::string made;  // the words, where they are not the plain text as it stands
  std::string_view words = text;
  if (text.empty() && body) words = made = platform::unarchived_attributed_string(*body);
  else if (!base::text::is_valid_utf8(text)) words = made = base::text::valid_utf8(text);
  if (words.find(ATTACHMENT_MARK) != std::string_view::npos)
    words = made = base::text::replace_all(words, ATTACHMENT_MARK, "");
  words = base::text::stripped(words);
  if (!made.empty() && words.size() == made.size()) return made;
  return std::string(words);
}

}  // namespace

// A row whose time is not a number would sort among the newest and take a place of the limit:
// such rows are left out in the query itself.
// Reactions (associated_message_type) and group events such as a renamed chat (item_type) are
// not texts.
// Messages keeps an index on the date and one on the join's message id, so the messages are
// read in date order from the first one after the cut-off and the read stops at the limit,
// with no sort; picking the ids first and joining them back to the table would look every
// message up twice. The few handles and chats the texts name are read once beside them
// (_HANDLES_SQL, _CHATS_SQL), not looked up again for every text.
// A styled body is read only for a message without plain text, the only one that needs it.
const char* const _TEXTS_SQL = R"sql(
SELECT message.ROWID, message.text,
       CASE WHEN message.text IS NULL OR message.text = '' THEN message.attributedBody END,
       message.date, message.is_from_me, message.handle_id, chat_message_join.chat_id
FROM message
LEFT JOIN chat_message_join ON chat_message_join.message_id = message.ROWID
WHERE message.date > ? AND typeof(message.date) = 'integer'
  AND message.associated_message_type = 0 AND message.item_type = 0
ORDER BY message.date ASC
LIMIT ?)sql";

fs::path MESSAGES_DB() { return base::files::home() / "Library" / "Messages" / "chat.db"; }
fs::path CALLS_DB() {
  return application_support() / "CallHistoryDB" / "CallHistory.storedata";
}
fs::path ADDRESS_BOOKS() { return application_support() / "AddressBook"; }

namespace detail {

std::string _digits(std::string_view number) {
  std::string digits;
  for (char c : number)
    if (c >= '0' && c <= '9') digits += c;
  return digits.size() > 9 ? digits.substr(digits.size() - 9) : digits;
}

}  // namespace detail

std::string _who(const std::string& handle, const ContactNames& names) {
  if (handle.empty()) return "";
  if (auto it = names.find(base::text::lower(handle)); it != names.end()) return it->second;
  if (auto it = names.find(detail::_digits(handle)); it != names.end()) return it->second;
  return handle;
}

ContactNames contact_names() {
  ContactNames names;
  for (const auto& book : address_book_files()) {
    for (const auto& row : detail::_read_protected(book, CONTACTS_SQL)) {
      auto first = text_at(row, 0), last = text_at(row, 1), organisation = text_at(row, 2),
           value = text_at(row, 3);
      auto is_phone = integer_at(row, 4);
      if (!first || !last || !organisation || !value || !is_phone) continue;
      std::string key = *is_phone ? (value->empty() ? "" : detail::_digits(*value))
                                  : base::text::lower(base::text::strip(*value));
      std::string name = person_name(*first, *last, *organisation);
      if (!key.empty() && !name.empty()) names.emplace(key, name);
    }
  }
  return names;
}

namespace {

// A handle and a chat as the texts read them: each value nullopt when it is of another type than
// text, which makes its texts unreadable. Who a handle is and a chat's own name are found once,
// when a text first needs them: a few people and chats have most of the texts.
struct HandleNames {
  std::optional<std::string> id;
  std::optional<std::string> person;
};
struct ChatNames {
  std::optional<std::string> display_name, identifier;
  std::optional<std::string> name;  // "" for a chat that is named by its sender
};

// A row's key into a table read beside the texts: nothing when the value is no whole number, as
// the join on it would find nothing.
template <typename Table>
typename Table::mapped_type* joined(Table& table, const memory::Statement& row, int col) {
  auto key = integer_at(row, col);
  if (!key) return nullptr;
  auto it = table.find(*key);
  return it == table.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<core::MessageRow> recent_texts(int days) {
  double now = base::clock().time();
  auto cutoff = static_cast<std::int64_t>((now - APPLE_EPOCH - days * DAY) * 1e9);
  std::vector<core::MessageRow> texts;
  // Room for the limit at once: growing the rows to it moved each of them twice on average.
  texts.reserve(TEXTS_LIMIT);
  std::optional<ContactNames> names;
  const std::string nobody;  // who a text without its handle or chat is from, or in
  auto person_of = [&](HandleNames* handle) -> const std::string& {
    if (!handle) return nobody;
    if (!handle->person) handle->person = _who(*handle->id, *names);
    return *handle->person;
  };
  auto name_of = [&](ChatNames* chat) -> const std::string& {
    if (!chat) return nobody;
    if (!chat->name)
      chat->name = chat->display_name->empty() ? _who(*chat->identifier, *names) : *chat->display_name;
    return *chat->name;
  };
  // Each row is read from the statement as it comes, rather than every value copied out of it
  // first and read again, which cost as much as the query.
  const bool read = _with_protected(MESSAGES_DB(), [&](memory::Database& db) {
    memory::Transaction snapshot(db, memory::Transaction::DEFERRED);  // the chats of these texts
    std::unordered_map<std::int64_t, HandleNames> handles;
    each_row(db, _HANDLES_SQL, {}, [&](const memory::Statement& row) {
      if (auto id = integer_at(row, 0)) handles.emplace(*id, HandleNames{text_at(row, 1), {}});
    });
    std::unordered_map<std::int64_t, ChatNames> chats;
    each_row(db, _CHATS_SQL, {}, [&](const memory::Statement& row) {
      if (auto id = integer_at(row, 0)) chats.emplace(*id, ChatNames{text_at(row, 1), text_at(row, 2), {}});
    });
    each_row(db, _TEXTS_SQL, {cutoff, TEXTS_LIMIT}, [&](const memory::Statement& row) {
      const int body_type = row.type(2);
      if (body_type != SQLITE_NULL && body_type != SQLITE_BLOB) return;
      auto date = integer_at(row, 3);
      auto from_me = integer_at(row, 4);
      if (!date || !from_me) return;
      HandleNames* handle = joined(handles, row, 5);
      ChatNames* chat = joined(chats, row, 6);
      if ((handle && !handle->id) || (chat && (!chat->display_name || !chat->identifier))) return;
      auto text = raw_text_at(row, 1);
      if (!text) return;
      std::optional<std::span<const unsigned char>> body;
      if (body_type == SQLITE_BLOB) body = row.blob(2);
      std::string words = words_of(*text, body);
      if (words.empty() || core::holds_secret(words)) return;
      if (!names) names = contact_names();
      const std::string& person = person_of(handle);
      const std::string& chat_name = name_of(chat);
      const std::string& channel = chat_name.empty() ? person : chat_name;
      core::MessageRow& message = texts.emplace_back();
      message.app = "Messages";
      message.channel = channel;
      message.sender = *from_me ? "" : person;
      message.direction = *from_me ? "sent" : "received";
      message.text = std::move(words);
      message.ts = static_cast<double>(*date) / 1e9 + APPLE_EPOCH;
      // Assigned rather than built from a list, which costs several times as much a row.
      message.context = base::Json::object();
      message.context["chat"] = channel;
    });
  });
  if (!read) return {};  // a read cut short by an error gives nothing, as a failed read does
  // The room a few texts leave unused goes back rather than staying with the caller.
  if (texts.size() < texts.capacity() / 2) texts.shrink_to_fit();
  auto by_time = [](const core::MessageRow& a, const core::MessageRow& b) { return a.ts < b.ts; };
  if (!std::is_sorted(texts.begin(), texts.end(), by_time))
    std::stable_sort(texts.begin(), texts.end(), by_time);
  return texts;
}

std::optional<std::vector<std::string>> recent_calls(int days, int count) {
  if (!full_disk_access()) return std::nullopt;
  ContactNames names = contact_names();
  double cutoff = base::clock().time() - APPLE_EPOCH - days * DAY;
  std::vector<std::string> lines;
  for (const auto& row :
       detail::_read_protected(CALLS_DB(), _CALLS_SQL, {cutoff, std::int64_t{count}})) {
    auto date = number_at(row, 0), duration = number_at(row, 1);
    auto originated = integer_at(row, 2), answered = integer_at(row, 3);
    auto address = text_or_bytes_at(row, 4);
    auto name = text_at(row, 5), provider = text_at(row, 6);
    if (!date || !duration || !originated || !answered || !address || !name || !provider)
      continue;
    // A damaged history can hold any number: a time or a length past what a clock or a call
    // can have is no call, and would not convert to whole seconds.
    if (!std::isfinite(*date) || std::abs(*date) > CALL_SECONDS_BOUND || !std::isfinite(*duration) ||
        *duration > CALL_SECONDS_BOUND)
      continue;
    const char* kind = *originated ? "outgoing" : *answered ? "incoming" : "missed";
    std::string who = *name;
    if (who.empty()) who = _who(*address, names);
    if (who.empty()) who = "unknown";
    auto seconds = static_cast<long long>(std::max(0.0, *duration));
    const char* app = provider->find("FaceTime") != std::string::npos ? "FaceTime" : "Phone";
    lines.push_back(fmt::format("{} · {} · {} · {}:{:02} · {}",
                                base::format_local(*date + APPLE_EPOCH, "%a %d %b %H:%M"), kind,
                                who, seconds / 60, seconds % 60, app));
  }
  return lines;
}

}  // namespace mac
