// File batches (plan, execute under a journal, undo), folder listings and document reading.
// The path policy is in file_paths.cpp, fingerprints and verified copies in file_contents.cpp.
#include "memory/file_ops.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <mutex>
#include <system_error>
#include <tuple>

#include <fmt/format.h>
#include <unicode/ustring.h>

#include "base/files.h"
#include "base/text.h"
#include "base/unique_fd.h"
#include "base/uuid.h"
#include "memory/file_ops_detail.h"
#include "platform/documents/pdf_document.h"
#include "platform/system/file_manager.h"

namespace memory::file_ops {
namespace {

using base::Fd;
using base::Json;
namespace text = base::text;

constexpr std::string_view NOT_AN_ARRAY = "operations must be a JSON array.";
constexpr std::string_view BATCH_SIZE = "Give between 1 and 100 file operations.";
constexpr std::string_view NO_OP = "Each operation needs op: mkdir, move, rename, copy or trash.";
constexpr std::string_view OVERLAPPING =
    "Overlapping sources need separate batches so undo remains unambiguous.";
constexpr std::string_view INTO_SOURCE =
    "A destination cannot be the source or inside the source folder.";
constexpr std::string_view FILE_AT_FOLDER = "A file already occupies the requested folder path.";
constexpr std::string_view NO_PARENT =
    "Create parent folders earlier in the batch, one level at a time.";
constexpr std::string_view OPERATION_CANCELLED = "Cancelled before the next file operation.";
constexpr std::string_view APPEARED =
    "The destination appeared after the preview; no file was overwritten.";
constexpr std::string_view SOURCE_CHANGED =
    "The source changed after the preview; inspect it before trying again.";
constexpr std::string_view RESULT_MISMATCH =
    "The resulting file did not match the preview's source content.";
constexpr std::string_view CROSS_VOLUME =
    "Cross-volume moves are unsupported; use copy, verify, then Trash in a separate batch.";
constexpr std::string_view NOT_FINALIZED =
    "Undo journal could not be finalized; inspect the listed paths before retrying.";
constexpr std::string_view SCOPE = "destination content and source identity for each completed operation";
constexpr std::string_view BAD_TOKEN = "Invalid file-operation undo id.";
constexpr std::string_view NEEDS_INSPECTION =
    "An interrupted or unverified operation needs inspection before undo: ";
constexpr std::string_view RESULT_CHANGED =
    "A result changed after the operation. Undo stopped to preserve those changes.";
constexpr std::string_view RESTORE_UNVERIFIED = "Restored-file verification failed.";
constexpr std::string_view NOT_A_FOLDER = "Choose an existing folder.";
constexpr std::string_view NOT_A_DOCUMENT = "Choose a regular document file.";
constexpr std::string_view PDF_CLOSED = "The PDF cannot be opened or is password protected.";
constexpr std::string_view PDF_NO_TEXT = "This PDF has no extractable text. It may need OCR.";
constexpr std::string_view TOO_LARGE = "Text files over 8 MiB need a smaller excerpt.";
constexpr std::string_view UNDECODABLE = "This is not a supported text document or PDF.";
constexpr std::string_view BINARY = "Binary document content cannot be read as text.";
constexpr std::string_view NOT_TRASHED = "Could not move the selected file to Trash.";

// Held by execute and undo for a whole batch, so two batches (or a batch and an undo) never
// interleave; re-entrant for a batch run from within another's callback.
std::recursive_mutex _LOCK;

std::function<void(const fs::path&)> after_check_hook;

[[noreturn]] void refuse(std::string_view text) { throw FileError(std::string(text)); }

std::string text_of(const Json& value) {
  return value.is_string() ? value.get<std::string>() : std::string();
}

// What a stopped batch or undo tells as its reason: a refusal's own text, a system error as
// "[Errno n] description: 'path'".
std::string reason_of(const std::system_error& e) {
  if (auto* with_path = dynamic_cast<const fs::filesystem_error*>(&e)) {
    return fmt::format("[Errno {}] {}: '{}'", e.code().value(), e.code().message(),
                       with_path->path1().string());
  }
  return fmt::format("[Errno {}] {}", e.code().value(), e.what());
}

// An offset given as a number or as numeric text; negative counts as 0.
std::size_t offset_of(const Json& offset) {
  long long value = 0;
  if (offset.is_number_integer()) {
    value = offset.get<long long>();
  } else if (offset.is_number_float()) {
    value = static_cast<long long>(std::trunc(offset.get<double>()));
  } else if (offset.is_string()) {
    const std::string digits = text::strip(offset.get<std::string>());
    std::size_t used = 0;
    try {
      value = std::stoll(digits, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    if (used == 0 || used != digits.size()) {
      throw std::invalid_argument("The offset must be a whole number, not \"" + digits + "\".");
    }
  } else if (!offset.is_null()) {
    throw std::invalid_argument("The offset must be a whole number.");
  }
  return value < 0 ? 0 : static_cast<std::size_t>(value);
}

bool exists_here(const fs::path& p) {  // anything, a dangling link too
  struct stat st{};
  return ::lstat(p.c_str(), &st) == 0;
}

bool is_folder(const fs::path& p) {
  struct stat st{};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The journal file, rewritten whole: flushed to disk before it takes the old one's place.
void _save(const fs::path& destination, const Json& data) {
  base::files::make_private_dir(destination.parent_path());
  base::files::write_atomic(destination, base::dump(data, {.ensure_ascii = false}), 0600);
}

std::string read_all(int fd, const fs::path& shown) {
  std::string data;
  std::vector<char> buffer(64 * 1024);
  detail::read_chunks(fd, buffer, shown, [&](std::string_view chunk) { data.append(chunk); });
  return data;
}

Json read_journal(const fs::path& file) {
  Fd fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) detail::fail(errno, file);
  const std::string data = read_all(fd.get(), file);
  std::optional<Json> journal = base::try_parse_json(data);
  if (!journal || !journal->is_object() || !(*journal)["operations"].is_array()) {
    throw std::runtime_error("The file-operation journal " + file.string() + " is damaged.");
  }
  for (const Json& operation : (*journal)["operations"]) {
    if (!operation.is_object() || !operation["dst"].is_string()) {
      throw std::runtime_error("The file-operation journal " + file.string() + " is damaged.");
    }
  }
  return *journal;
}

bool valid_token(std::string_view token) {
  return token.size() == 32 && std::all_of(token.begin(), token.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// What execute takes must be what plan gave: checked before the journal is begun.
void check_planned(const Json& planned) {
  static const std::set<std::string> KINDS = {"copy", "move", "mkdir", "trash"};
  bool valid = planned.is_array();
  for (std::size_t i = 0; valid && i < planned.size(); ++i) {
    const Json& op = planned[i];
    valid = op.is_object() && op.contains("op") && op["op"].is_string() &&
            KINDS.contains(op["op"].get<std::string>()) && op.contains("dst") &&
            op["dst"].is_string() &&
            (op["op"] == "mkdir" || (op.contains("src") && op["src"].is_string() &&
                                     op.contains("before") && op["before"].is_object()));
  }
  if (!valid) throw std::invalid_argument("execute takes the operations plan returned.");
}

// ---- Documents ----

// UTF-16 in the byte order its mark gave; none when it is not well formed (an odd byte, a lone
// surrogate).
std::optional<std::string> from_utf16(std::string_view bytes, bool big_endian) {
  if (bytes.size() % 2 != 0) return std::nullopt;
  std::u16string units(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < units.size(); ++i) {
    const auto hi = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 0 : 1)]);
    const auto lo = static_cast<unsigned char>(bytes[2 * i + (big_endian ? 1 : 0)]);
    units[i] = static_cast<char16_t>((hi << 8) | lo);
  }
  if (units.empty()) return std::string();
  UErrorCode status = U_ZERO_ERROR;
  int32_t length = 0;
  u_strToUTF8(nullptr, 0, &length, units.data(), static_cast<int32_t>(units.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR) return std::nullopt;
  std::string out(static_cast<std::size_t>(length), '\0');
  status = U_ZERO_ERROR;
  u_strToUTF8(out.data(), length, &length, units.data(), static_cast<int32_t>(units.size()),
              &status);
  if (U_FAILURE(status)) return std::nullopt;
  return out;
}

std::string document_text(const std::string& data) {
  std::optional<std::string> decoded;
  std::string_view bytes = data;
  if (bytes.starts_with("\xFF\xFE")) {
    decoded = from_utf16(bytes.substr(2), false);
  } else if (bytes.starts_with("\xFE\xFF")) {
    decoded = from_utf16(bytes.substr(2), true);
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
    if (text::is_valid_utf8(bytes)) decoded = std::string(bytes);
  }
  if (!decoded) refuse(UNDECODABLE);
  if (decoded->find('\0') != std::string::npos) refuse(BINARY);
  return *decoded;
}

std::string pdf_text(std::string data) {
  std::optional<platform::PDFDocument> document = platform::PDFDocument::with_data(std::move(data));
  if (!document || document->is_locked()) refuse(PDF_CLOSED);
  std::string found = document->string();
  if (text::strip(found).empty()) refuse(PDF_NO_TEXT);
  return found;
}

bool named_pdf(const fs::path& p) { return text::lower(p.extension().string()) == ".pdf"; }

}  // namespace

fs::path JOURNALS() {
  return base::files::home() / "Library" / "Application Support" / "Quillane" / "File Operations";
}

Files::Files(FilesOptions options) : options_(std::move(options)) {}

Files& FILES() {
  static Files shared;
  return shared;
}

void set_after_check(std::function<void(const fs::path&)> hook) { after_check_hook = std::move(hook); }

fs::path Files::checked(std::string_view value, bool allow_root) const {
  return path(value, options_.roots, allow_root);
}

fs::path Files::journals() const { return options_.journals.value_or(JOURNALS()); }

fs::path Files::trash_folder() const {
  return options_.trash.value_or(base::files::home() / ".Trash");
}

fs::path Files::_trash(const fs::path& source) const {
  try {
    return platform::file_manager::trash_item(source);
  } catch (const std::system_error& e) {
    const std::string description = e.code().message();
    throw FileError(description.empty() ? std::string(NOT_TRASHED) : description);
  }
}

// ---- Planning ----

Json Files::plan(const Json& operations) const {
  Json ops = operations;
  if (operations.is_string()) {
    std::optional<Json> parsed = base::try_parse_json(operations.get<std::string>());
    if (!parsed) refuse(NOT_AN_ARRAY);
    ops = std::move(*parsed);
  }
  if (!ops.is_array() || ops.empty() || ops.size() > BATCH_MOST) refuse(BATCH_SIZE);

  std::set<std::string> reserved;
  std::set<fs::path> folders;  // made by this batch
  std::vector<fs::path> sources;
  Json planned = Json::array();
  for (const Json& asked : ops) {
    static const std::set<std::string> KINDS = {"copy", "move", "mkdir", "trash", "rename"};
    if (!asked.is_object() || !asked.contains("op") || !asked["op"].is_string() ||
        !KINDS.contains(asked["op"].get<std::string>())) {
      refuse(NO_OP);
    }
    std::string kind = asked["op"].get<std::string>();
    if (kind == "rename") kind = "move";

    std::optional<fs::path> source;
    Json before = nullptr;
    if (kind != "mkdir") {
      source = checked(text_of(asked.value("src", Json())));
      before = fingerprint(*source);
      for (const fs::path& earlier : sources) {
        if (detail::within(*source, earlier) || detail::within(earlier, *source)) refuse(OVERLAPPING);
      }
    }

    fs::path destination;
    if (kind == "trash") {
      destination = available(trash_folder() / source->filename(), reserved);
    } else {
      destination = checked(text_of(asked.value("dst", Json())));
      if (source && detail::within(destination, *source)) refuse(INTO_SOURCE);
      if (kind == "mkdir") {
        struct stat st{};
        if (::lstat(destination.c_str(), &st) == 0) {
          if (!S_ISDIR(st.st_mode)) refuse(FILE_AT_FOLDER);
          continue;  // there already
        }
        if (folders.contains(destination)) continue;  // made earlier in this batch
      }
      destination = available(destination, reserved);
      const fs::path parent = destination.parent_path();
      if (!is_folder(parent) && !folders.contains(parent)) refuse(NO_PARENT);
    }

    reserved.insert(destination.string());
    if (source) sources.push_back(*source);
    if (kind == "mkdir") folders.insert(destination);
    Json op = Json::object();
    op["op"] = kind;
    op["src"] = source ? Json(source->string()) : Json(nullptr);
    op["dst"] = destination.string();
    op["before"] = before;
    planned.push_back(std::move(op));
  }
  return planned;
}

// ---- Execution ----

// Does one checked operation and records its result's fingerprint in it.
void Files::act(Json& operation, const Cancelled& cancelled) const {
  const std::string kind = operation["op"].get<std::string>();
  fs::path destination = operation["dst"].get<std::string>();
  if (kind == "mkdir") {
    if (::mkdir(destination.c_str(), 0777) != 0) detail::fail(errno, destination);
  } else {
    const fs::path source = operation["src"].get<std::string>();
    if (kind == "copy") {
      copy_verified(source, destination, operation["before"], cancelled);
    } else if (kind == "trash" && !options_.trash) {
      destination = _trash(source);
      operation["dst"] = destination.string();
    } else {
      rename_exclusive(source, destination);
    }
  }
  operation["after"] = fingerprint(destination);
  if (!operation["before"].is_null() && !detail::same(operation["after"], operation["before"])) {
    refuse(RESULT_MISMATCH);
  }
}

Receipt Files::execute(const Json& planned, const Cancelled& cancelled) {
  check_planned(planned);
  auto stopped = [&] { return cancelled && cancelled(); };
  std::lock_guard lock(_LOCK);
  Json journal = Json::object();
  journal["id"] = base::uuid_hex();
  journal["operations"] = Json::array();
  journal["complete"] = false;
  const fs::path file = journals() / (journal["id"].get<std::string>() + ".json");
  _save(file, journal);

  Json& journaled = journal["operations"];
  std::optional<std::string> reason;
  for (const Json& each : planned) {
    bool started = false;
    try {
      if (stopped()) refuse(OPERATION_CANCELLED);
      Json operation = each;
      const bool trash = operation["op"] == "trash";
      if (operation["src"].is_string()) operation["src"] = checked(text_of(operation["src"])).string();
      if (!trash) operation["dst"] = checked(text_of(operation["dst"])).string();
      if (exists_here(text_of(operation["dst"]))) refuse(APPEARED);
      if (operation["src"].is_string() &&
          !detail::same(fingerprint(text_of(operation["src"])), operation["before"])) {
        refuse(SOURCE_CHANGED);
      }
      if (stopped()) refuse(OPERATION_CANCELLED);

      operation["state"] = "pending";
      operation["undone"] = false;
      journaled.push_back(std::move(operation));
      try {
        _save(file, journal);
      } catch (...) {
        journaled.erase(journaled.size() - 1);
        throw;
      }
      started = true;
      act(journaled.back(), cancelled);
      journaled.back()["state"] = "done";
      _save(file, journal);
    } catch (const FileError& e) {
      reason = e.what();
    } catch (const std::system_error& e) {
      reason = e.code() == std::errc::cross_device_link ? std::string(CROSS_VOLUME) : reason_of(e);
    }
    if (reason) {
      if (started && journaled.back()["state"] != "done") journaled.back()["state"] = "unverified";
      break;
    }
  }

  journal["complete"] = !reason;
  try {
    _save(file, journal);
  } catch (const std::system_error&) {
    reason = reason ? *reason + "; " + std::string(NOT_FINALIZED) : std::string(NOT_FINALIZED);
  }
  const bool stopped_early = journal["complete"] == false;
  Json verification = Json::object();
  verification["scope"] = SCOPE;
  Receipt receipt = Json::object();
  receipt["status"] = !stopped_early       ? receipt_status::VERIFIED
                      : journaled.empty()  ? receipt_status::FAILED
                                           : receipt_status::PARTIAL;
  receipt["operations"] = journaled;
  receipt["reason"] = reason ? Json(*reason) : Json(nullptr);
  receipt["verification"] = std::move(verification);
  receipt["undo"] = journaled.empty() ? Json(nullptr)
                                      : Json{{"kind", "file_batch"}, {"id", journal["id"]}};
  return receipt;
}

// ---- Undo ----

// Takes back one done operation whose result is still as the batch left it.
void Files::reverse(const Json& operation) const {
  const std::string state = operation.contains("state") ? text_of(operation["state"]) : "done";
  const std::string recorded = text_of(operation["dst"]);
  if (state != "done") refuse(std::string(NEEDS_INSPECTION) + recorded);
  const std::string kind = text_of(operation["op"]);
  const fs::path result = kind == "trash" ? fs::path(recorded) : checked(recorded);
  if (!detail::same(fingerprint(result), operation.value("after", Json()))) refuse(RESULT_CHANGED);
  if (kind == "move" || kind == "trash") {
    const fs::path source = checked(text_of(operation["src"]));
    rename_exclusive(result, source);
    if (!detail::same(fingerprint(source), operation.value("before", Json()))) {
      refuse(RESTORE_UNVERIFIED);
    }
  } else if (kind == "copy") {
    if (options_.trash) {
      rename_exclusive(result, available(*options_.trash / result.filename()));
    } else {
      _trash(result);
    }
  } else if (kind == "mkdir") {
    if (::rmdir(result.c_str()) != 0) detail::fail(errno, result);
  } else {
    throw std::runtime_error("The file-operation journal holds an unknown operation: " + kind);
  }
}

Receipt Files::undo(std::string_view token) {
  if (!valid_token(token)) refuse(BAD_TOKEN);
  std::lock_guard lock(_LOCK);
  const fs::path file = journals() / (std::string(token) + ".json");
  Json journal = read_journal(file);
  Json& operations = journal["operations"];
  Json restored = Json::array();
  std::optional<std::string> reason;
  for (std::size_t i = operations.size(); i-- > 0;) {
    Json& operation = operations[i];
    auto undone = operation.find("undone");
    if (undone != operation.end() && *undone == true) continue;
    try {
      reverse(operation);
      operation["undone"] = true;
      restored.push_back(operation["dst"]);
      _save(file, journal);
    } catch (const FileError& e) {
      reason = e.what();
    } catch (const std::system_error& e) {
      reason = reason_of(e);
    }
    if (reason) break;
  }
  Receipt receipt = Json::object();
  receipt["status"] = !reason             ? receipt_status::VERIFIED
                      : restored.empty()  ? receipt_status::BLOCKED
                                          : receipt_status::PARTIAL;
  receipt["restored"] = std::move(restored);
  receipt["reason"] = reason ? Json(*reason) : Json(nullptr);
  return receipt;
}

// ---- Listing and reading ----

Json Files::listed(std::string_view directory, const Json& offset) const {
  const std::size_t start = offset_of(offset);
  const fs::path folder = checked(directory, true);
  Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP) refuse(detail::LINKED_PATH);
    if (errno == ENOENT || errno == ENOTDIR) refuse(NOT_A_FOLDER);
    detail::fail(errno, folder);
  }
  struct Named {
    std::string key, name;
  };
  std::vector<Named> names;
  for (std::string& name : detail::names_in(fd.get(), folder)) {
    struct stat st{};
    if (name.starts_with(".")) continue;
    if (::fstatat(fd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
      continue;
    }
    names.push_back({text::casefold(name), std::move(name)});
  }
  std::sort(names.begin(), names.end(), [](const Named& a, const Named& b) {
    return std::tie(a.key, a.name) < std::tie(b.key, b.name);
  });

  Json entries = Json::array();
  const bool more = start < names.size() && names.size() - start > LISTING_PAGE;
  const std::size_t end = more ? start + LISTING_PAGE : names.size();
  for (std::size_t i = start; i < end; ++i) {
    fs::path entry;
    try {
      entry = checked((folder / names[i].name).string());
    } catch (const FileError&) {
      continue;  // private storage such as ~/Library: left out, still counted for paging
    }
    struct stat st{};
    if (::lstat(entry.c_str(), &st) != 0) continue;
    Json item = Json::object();
    item["name"] = names[i].name;
    item["path"] = entry.string();
    item["kind"] = S_ISDIR(st.st_mode) ? "directory" : "file";
    item["bytes"] = static_cast<std::uintmax_t>(st.st_size);
    entries.push_back(std::move(item));
  }
  Json page = Json::object();
  page["path"] = folder.string();
  page["entries"] = std::move(entries);
  page["next_offset"] = more ? Json(start + LISTING_PAGE) : Json(nullptr);
  return page;
}

Json Files::read(std::string_view selected, const Json& offset) const {
  const std::size_t start = offset_of(offset);
  const fs::path document = checked(selected);
  if (after_check_hook) after_check_hook(document);
  // Opened as checked: a link put at the last component since then is refused, not followed.
  Fd fd(::open(document.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    if (errno == ELOOP) refuse(detail::LINKED_PATH);
    if (errno == ENOENT || errno == ENOTDIR || errno == ENXIO) refuse(NOT_A_DOCUMENT);
    detail::fail(errno, document);
  }
  struct stat st{};
  if (::fstat(fd.get(), &st) != 0) detail::fail(errno, document);
  if (!S_ISREG(st.st_mode)) refuse(NOT_A_DOCUMENT);

  std::string found;
  if (named_pdf(document)) {
    found = pdf_text(read_all(fd.get(), document));
  } else {
    if (static_cast<std::uintmax_t>(st.st_size) > TEXT_MOST) refuse(TOO_LARGE);
    std::string data = read_all(fd.get(), document);
    if (data.size() > TEXT_MOST) refuse(TOO_LARGE);  // grown since its size was read
    found = document_text(data);
  }

  const std::size_t length = text::length(found);
  const bool more = start < length && length - start > READING_PAGE;
  Json page = Json::object();
  page["path"] = document.string();
  page["text"] = start < length ? text::slice(found, static_cast<long>(start),
                                              static_cast<long>(start + READING_PAGE))
                                : std::string();
  page["next_offset"] = more ? Json(start + READING_PAGE) : Json(nullptr);
  return page;
}

}  // namespace memory::file_ops
