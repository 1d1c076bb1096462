#include "memory/native_actions.h"

#include <sys/stat.h>

#include <algorithm>
#include <set>

#include "base/files.h"
#include "base/html_escape.h"
#include "base/process.h"
#include "base/temporary_folder.h"
#include "base/text.h"
#include "platform/system/system_programs.h"
#include "platform/system/temporary_directory.h"

namespace memory::native_actions {
namespace {

namespace fs = std::filesystem;
using base::Json;

constexpr std::string_view MECHANISM = "declared_native_operation";

bool yes(const core::ConfirmAnswer& answer) { return std::holds_alternative<bool>(answer) && std::get<bool>(answer); }

std::optional<std::string> picked(const core::ConfirmAnswer& answer) {
  if (const auto* text = std::get_if<std::string>(&answer)) return *text;
  return std::nullopt;
}

Json blocked(std::string_view reason) { return {{"status", receipt_status::BLOCKED}, {"reason", reason}}; }

core::ConfirmRequest question(std::string title, std::string details, std::optional<std::string> button = {},
                              std::vector<std::string> choices = {}) {
  core::ConfirmRequest request;
  request.title = std::move(title);
  request.details = std::move(details);
  request.button = std::move(button);
  request.choices = std::move(choices);
  return request;
}

std::string text_of(const Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_null()) return "";
  return base::dump(value);
}

const Json& list_at(const Json& object, const char* key) {
  static const Json empty = Json::array();
  auto it = object.find(key);
  return it != object.end() && it->is_array() ? *it : empty;
}

// Two parallel lists of a script's result, (list key, key in the objects), as objects.
Json paired(const Json& result, std::pair<const char*, const char*> first, std::pair<const char*, const char*> second) {
  const Json& firsts = list_at(result, first.first);
  const Json& seconds = list_at(result, second.first);
  Json out = Json::array();
  for (std::size_t i = 0; i < std::min(firsts.size(), seconds.size()); ++i)
    out.push_back({{first.second, text_of(firsts[i])}, {second.second, text_of(seconds[i])}});
  return out;
}

// Carriage return plus line feed, then any lone carriage return, made a line feed.
std::string line_feeds(std::string_view text) {
  return base::text::replace_all(base::text::replace_all(text, "\r\n", "\n"), "\r", "\n");
}

// Every run of white space one blank, none at either end.
std::string collapsed(std::string_view text) { return base::text::join(base::text::split_ws(text), " "); }

// Fingerprints as comparable texts, sorted, so that two lists compare as multisets.
std::vector<std::string> sorted_prints(const std::vector<Json>& prints) {
  std::vector<std::string> out;
  for (const auto& print : prints) out.push_back(base::dump(print, {.sort_keys = true}));
  std::sort(out.begin(), out.end());
  return out;
}

std::string lower_extension(const fs::path& path) { return base::text::lower(path.extension().string()); }

bool regular_file(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(fs::symlink_status(path, ec));
}

// A folder only this user can enter, inside an operation's temporary folder.
fs::path private_folder(const fs::path& path) {
  fs::create_directory(path);
  fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
  return path;
}

fs::path temporary_root() { return platform::temporary_directory(); }

}  // namespace

Json run_script(const std::string& script, const std::vector<std::string>& arguments, const std::string& app,
                const ScriptLimits& limits) {
  auto opened = platform::run_program("/usr/bin/open", {"-g", "-a", app}, limits.open);
  if (opened.timed_out) throw base::ProcessError("/usr/bin/open did not finish within its time");
  if (opened.exit_code != 0) throw NativeError(app + " could not be opened: " + base::text::strip(opened.err));
  std::vector<std::string> argv{"-e", script};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto ran = platform::run_program("/usr/bin/osascript", argv, limits.script);
  if (ran.timed_out)
    throw NativeError("The native operation timed out and may have run. Inspect its result before retrying.");
  if (ran.exit_code != 0) {
    std::string error = base::text::strip(ran.err);
    throw NativeError(error.empty() ? app + " rejected the operation." : error);
  }
  auto parsed = base::try_parse_json(ran.out);
  if (!parsed || !parsed->is_object())
    throw NativeError("The native operation returned no structured readback; inspect before retrying.");
  return *parsed;
}

std::string email_address(std::string_view value) {
  const std::string address = base::text::strip(value);
  auto plain = [](std::string_view part) {
    return !part.empty() && std::none_of(part.begin(), part.end(), [](char c) {
      return c == '<' || c == '>' || c == '@' || c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' ||
             c == '\r' || c == '\f' || c == '\v';
    }) && base::text::split_ws(part).size() == 1;
  };
  const std::size_t at = address.find('@');
  bool ok = at != std::string::npos && plain(std::string_view(address).substr(0, at));
  if (ok) {
    std::string_view domain = std::string_view(address).substr(at + 1);
    std::size_t dot = domain.find('.', 1);
    bool dotted = false;
    for (; dot != std::string_view::npos && !dotted; dot = domain.find('.', dot + 1)) dotted = dot + 1 < domain.size();
    ok = plain(domain) && dotted;
  }
  if (!ok)
    throw NativeError("Give an exact email address from Contacts or the user. Resolve ambiguous names with findContact first.");
  return address;
}

Native::Native(NativeOptions options) : options_(std::move(options)) {}

Json Native::run(const std::string& script, const std::vector<std::string>& arguments, const std::string& app) {
  if (options_.runner) return options_.runner(script, arguments, app);
  return run_script(script, arguments, app, options_.limits);
}

fs::path Native::checked(std::string_view value) const {
  const file_ops::Files& files = options_.files ? *options_.files : file_ops::FILES();
  return file_ops::path(value, files.roots());
}

std::optional<DesktopState> Native::before() const {
  if (!options_.observe) return std::nullopt;
  return options_.observe();
}

Receipt Native::_receipt(std::string status, const std::optional<DesktopState>& before, const Json& details) const {
  Json changes;
  if (before) {
    try {
      changes = disturbances(*before, options_.observe());
      if (disturbed(changes) && status == receipt_status::VERIFIED) status = receipt_status::PERFORMED_UNVERIFIED;
    } catch (const std::exception&) {
      status = receipt_status::PERFORMED_UNVERIFIED;
    }
  }
  Receipt out{{"status", status}, {"mechanism", MECHANISM}, {"disturbances", changes}};
  for (const auto& [key, value] : details.items()) out[key] = value;
  return out;
}

Json Native::accounts() { return paired(run(MAIL_ACCOUNTS, {}, "Mail"), {"names", "name"}, {"addresses", "address"}); }

Json Native::prepare_email(const std::string& to, const std::string& subject, const std::string& body,
                           const Json& attachments, const std::string& sender, const Confirm& confirm) {
  const std::string recipient = email_address(to);
  if (!confirm) throw NativeError("Preparing a native draft requires an attended chat.");

  Json listed = attachments;
  if (listed.is_string()) {
    try {
      listed = base::parse_json(listed.get<std::string>());
    } catch (const std::exception& e) {
      throw NativeError(e.what());
    }
  }
  if (listed.is_null()) listed = Json::array();
  if (!listed.is_array() || listed.size() > ATTACHMENTS_MOST ||
      std::any_of(listed.begin(), listed.end(), [](const Json& item) { return !item.is_string(); }))
    throw NativeError("attachments must be a JSON list of up to 50 exact file paths.");
  std::vector<fs::path> files;
  std::vector<Json> prints;
  for (const auto& item : listed) {
    fs::path path = checked(item.get<std::string>());
    if (std::find(files.begin(), files.end(), path) != files.end())
      throw NativeError("The same attachment was listed twice.");
    Json print = file_ops::fingerprint(path);
    if (print.value("kind", "") != "file") throw NativeError("Attach files, not folders. Organize the files first.");
    files.push_back(path);
    prints.push_back(print);
  }

  std::set<std::string> addresses;
  for (const auto& account : accounts()) addresses.insert(account["address"].get<std::string>());
  std::vector<std::string> choices(addresses.begin(), addresses.end());
  if (choices.empty()) throw NativeError("No enabled Apple Mail account was found.");
  std::string from;
  if (!base::text::strip(sender).empty()) {
    from = email_address(sender);
    if (!addresses.count(from))
      throw NativeError("The requested sender is not an enabled Mail account. Use mailAccounts.");
  } else if (choices.size() == 1) {
    from = choices.front();
  } else {
    auto answer = picked(confirm(question("Which Mail account should this draft use?", "", std::nullopt, choices)));
    if (!answer || !addresses.count(*answer)) return blocked("No sender account selected.");
    from = *answer;
  }

  std::string preview = "From: " + from + "\nTo: " + recipient + "\nSubject: " + subject + "\n\n" + body +
                        "\n\nAttachments:";
  for (const auto& file : files) preview += "\n" + file.string();
  if (!yes(confirm(question("Prepare this email draft?", preview, "Save draft"))))
    return blocked("The user did not allow the draft.");

  auto observed = before();
  base::files::TemporaryFolder stage(temporary_root(), "orvessa-mail-");
  std::vector<std::string> arguments{recipient, subject, body, from};
  std::vector<std::string> staged;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (file_ops::fingerprint(files[i]) != prints[i])
      throw NativeError("An attachment changed after the preview. Prepare the draft again with the current file.");
    fs::path copy = private_folder(stage.path() / std::to_string(i)) / files[i].filename();
    file_ops::copy_verified(files[i], copy, prints[i]);
    staged.push_back(copy.string());
  }
  const fs::path readback = private_folder(stage.path() / "readback");
  arguments.push_back(readback.string());
  arguments.insert(arguments.end(), staged.begin(), staged.end());

  Json draft;
  try {
    draft = run(CREATE_DRAFT, arguments, "Mail");
  } catch (const std::exception& e) {
    return _receipt(std::string(receipt_status::PERFORMED_UNVERIFIED), observed,
                    {{"reason", e.what()},
                     {"retry", "Inspect Drafts before repeating; the operation may have created a draft."}});
  }

  auto matched = [&] {
    if (draft.value("saved", false) != true) return false;
    if (text_of(draft.value("subject", Json())) != subject) return false;
    const Json& addressed = list_at(draft, "to");
    if (addressed.size() != 1 || text_of(addressed[0]) != recipient) return false;
    if (line_feeds(text_of(draft.value("body", Json()))).find(line_feeds(body)) == std::string::npos) return false;
    const std::string read_sender = text_of(draft.value("sender", Json()));
    if (read_sender != from && read_sender.find("<" + from + ">") == std::string::npos) return false;
    const Json& saved_paths = list_at(draft, "saved_paths");
    if (saved_paths.size() != files.size()) return false;
    std::vector<std::string> read_names, file_names;
    for (const auto& name : list_at(draft, "attachments")) read_names.push_back(text_of(name));
    for (const auto& file : files) file_names.push_back(file.filename().string());
    std::sort(read_names.begin(), read_names.end());
    std::sort(file_names.begin(), file_names.end());
    if (read_names != file_names) return false;
    std::vector<Json> saved_prints;
    const fs::path folder = fs::weakly_canonical(readback);
    for (const auto& saved : saved_paths) {
      fs::path path = fs::weakly_canonical(fs::path(text_of(saved)));
      if (path.parent_path() != folder) return false;
      try {
        saved_prints.push_back(file_ops::fingerprint(path));
      } catch (const std::exception&) {
        return false;
      }
    }
    return sorted_prints(saved_prints) == sorted_prints(prints);
  }();

  Json paths = Json::array();
  for (const auto& file : files) paths.push_back(file.string());
  return _receipt(std::string(matched ? receipt_status::VERIFIED : receipt_status::PERFORMED_UNVERIFIED), observed,
                  {{"draft_id", draft.value("id", Json())},
                   {"compose_id", draft.value("compose_id", Json())},
                   {"to", recipient},
                   {"sender", from},
                   {"subject", subject},
                   {"attachments", paths},
                   {"sent", false},
                   {"verification",
                    {{"matched", matched},
                     {"scope", "saved Drafts message, recipient, sender, subject, body and attachment content"}}},
                   {"reason", matched ? Json()
                                      : Json("Draft creation was attempted; saved message/attachment readback did "
                                             "not fully match. Inspect Drafts before retrying.")}});
}

Json Native::folders() { return paired(run(NOTES_FOLDERS, {}, "Notes"), {"ids", "id"}, {"names", "name"}); }

Json Native::create_note(const std::string& title, const std::string& body, const std::string& folder,
                         const Confirm& confirm) {
  Json known = folders();
  if (known.empty()) throw NativeError("No existing Notes folder could be found.");
  if (!confirm) throw NativeError("Creating a note requires an attended chat.");
  std::string chosen = folder;
  if (chosen.empty()) {
    std::vector<std::string> labels;
    for (const auto& f : known) labels.push_back(f["name"].get<std::string>() + " (" + f["id"].get<std::string>() + ")");
    auto answer = picked(confirm(question("Where should this note be saved?", "", std::nullopt, labels)));
    for (std::size_t i = 0; answer && i < labels.size(); ++i)
      if (labels[i] == *answer) chosen = known[i]["id"].get<std::string>();
  }
  auto entry = std::find_if(known.begin(), known.end(), [&](const Json& f) { return f["id"] == chosen; });
  if (chosen.empty() || entry == known.end()) throw NativeError("Select an exact existing folder from notesFolders.");
  const std::string folder_name = (*entry)["name"].get<std::string>();

  if (!yes(confirm(question("Create this note?", folder_name + "\n\n" + title + "\n\n" + body, "Create note"))))
    return blocked("The user did not allow the note.");

  const std::string html = "<h1>" + base::text::html_escape(title) + "</h1><div>" +
                           base::text::replace_all(base::text::html_escape(body), "\n", "<br>") + "</div>";
  auto observed = before();
  Json note;
  try {
    note = run(CREATE_NOTE, {chosen, html}, "Notes");
  } catch (const std::exception& e) {
    return _receipt(std::string(receipt_status::PERFORMED_UNVERIFIED), observed,
                    {{"reason", e.what()}, {"retry", "Inspect Notes before repeating."}});
  }
  const bool matched = text_of(note.value("folder", Json())) == chosen &&
                       text_of(note.value("name", Json())) == title &&
                       collapsed(text_of(note.value("text", Json()))).find(collapsed(body)) != std::string::npos;
  return _receipt(std::string(matched ? receipt_status::VERIFIED : receipt_status::PERFORMED_UNVERIFIED), observed,
                  {{"note_id", note.value("id", Json())},
                   {"folder", folder_name},
                   {"title", title},
                   {"verification", {{"matched", matched}, {"scope", "created note title, body and folder"}}}});
}

Json Native::attachments(const std::string& message) {
  if (message.empty() || !std::all_of(message.begin(), message.end(), [](char c) { return c >= '0' && c <= '9'; }))
    throw NativeError("Use an observed numeric Mail message id.");
  Json result = run(MAIL_ATTACHMENTS, {message}, "Mail");
  const Json& ids = list_at(result, "ids");
  const Json& names = list_at(result, "names");
  const Json& sizes = list_at(result, "sizes");
  Json listed = Json::array();
  for (std::size_t i = 0; i < std::min({ids.size(), names.size(), sizes.size()}); ++i)
    listed.push_back({{"id", text_of(ids[i])}, {"name", text_of(names[i])}, {"bytes", sizes[i]}});
  return {{"message_id", result.value("message_id", Json())},
          {"subject", result.value("subject", Json())},
          {"attachments", listed}};
}

Json Native::save_attachment(const std::string& message, const std::string& attachment,
                             const std::string& destination, const Confirm& confirm) {
  Json listing = attachments(message);
  const Json* wanted = nullptr;
  for (const auto& item : listing["attachments"])
    if (item["id"] == attachment) wanted = &item;
  if (!wanted) throw NativeError("Choose an exact attachment id from mailAttachments.");
  const std::string name = (*wanted)["name"].get<std::string>();
  const fs::path target = file_ops::available(checked(destination));
  std::error_code ec;
  if (!fs::is_directory(target.parent_path(), ec)) throw NativeError("Create the destination folder first.");

  const std::string details = text_of(listing["subject"]) + "\n" + name + "\n→ " + target.string();
  if (!confirm || !yes(confirm(question("Save this Mail attachment?", details, "Save attachment"))))
    return blocked("The user did not allow saving the attachment.");

  auto observed = before();
  base::files::TemporaryFolder stage(temporary_root(), "orvessa-attachment-");
  const fs::path saved = stage.path() / "attachment";
  Json result = run(SAVE_ATTACHMENT, {message, attachment, saved.string()}, "Mail");
  if (text_of(result.value("id", Json())) != attachment || text_of(result.value("name", Json())) != name ||
      !regular_file(saved))
    return _receipt(std::string(receipt_status::PERFORMED_UNVERIFIED), observed,
                    {{"reason", "Mail did not return the requested attachment file."}});
  Json print = file_ops::copy_verified(saved, target);
  return _receipt(std::string(receipt_status::VERIFIED), observed,
                  {{"path", target.string()},
                   {"fingerprint", print},
                   {"verification",
                    {{"matched", true}, {"scope", "selected Mail attachment saved and read back at the destination"}}}});
}

Json Native::open_file(const std::string& selected, const std::string& app, const Confirm& confirm) {
  const fs::path path = checked(selected);
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) throw NativeError("The file or folder does not exist.");
  if (app.empty() || app.starts_with("-") || app.find('\n') != std::string::npos)
    throw NativeError("Name the intended installed app explicitly.");
  if (!confirm || !yes(confirm(question("Open this file in the selected app?", path.string() + "\nApp: " + app, "Open"))))
    return blocked("The user did not allow opening the file.");

  auto observed = before();
  auto opened = platform::run_program("/usr/bin/open", {"-g", "-a", app, path.string()}, options_.limits.open);
  if (opened.timed_out) throw base::ProcessError("/usr/bin/open did not finish within its time");
  if (opened.exit_code != 0)
    return _receipt(std::string(receipt_status::FAILED), observed,
                    {{"path", path.string()}, {"app", app}, {"reason", base::text::strip(opened.err)}});
  return _receipt(std::string(receipt_status::PERFORMED_UNVERIFIED), observed,
                  {{"path", path.string()}, {"app", app}, {"reason", "Open request accepted; document rendering is unverified."}});
}

Json Native::export_document(const std::string& selected, const std::string& destination, const Confirm& confirm,
                             const Renderer& renderer) {
  static const std::set<std::string> SOURCES{".txt", ".md", ".rtf", ".doc", ".docx", ".htm", ".html"};
  const fs::path source = checked(selected);
  const fs::path target = file_ops::available(checked(destination));
  std::error_code ec;
  if (!SOURCES.count(lower_extension(source)) || lower_extension(target) != ".pdf" ||
      !fs::is_directory(target.parent_path(), ec))
    throw NativeError("Export text, Markdown, RTF, Word or HTML to a .pdf in an existing folder.");
  const Json print = file_ops::fingerprint(source);
  if (!renderer) throw NativeError("Native document export is unavailable on this platform.");
  if (!confirm ||
      !yes(confirm(question("Export this document as PDF?", source.string() + "\n→ " + target.string(), "Export PDF"))))
    return blocked("The user did not allow exporting the document.");
  if (file_ops::fingerprint(source) != print)
    throw NativeError("The source changed after the preview. Inspect it before exporting.");

  auto observed = before();
  base::files::TemporaryFolder stage(temporary_root(), "orvessa-export-");
  const fs::path pdf = stage.path() / "document.pdf";
  renderer(source.string(), pdf.string());
  auto head = regular_file(pdf) ? base::files::read(pdf) : std::nullopt;
  if (!head || !head->starts_with("%PDF-")) throw NativeError("The native exporter returned no usable PDF.");
  if (file_ops::fingerprint(source) != print)
    throw NativeError("The source changed during export; the result was not published.");
  Json published = file_ops::copy_verified(pdf, target);
  return _receipt(std::string(receipt_status::VERIFIED), observed,
                  {{"path", target.string()},
                   {"fingerprint", published},
                   {"verification",
                    {{"matched", true}, {"scope", "source remained unchanged and exported PDF was saved/read back"}}}});
}

}  // namespace memory::native_actions
