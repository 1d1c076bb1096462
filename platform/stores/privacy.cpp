#include "platform/stores/privacy.h"

#include <array>
#include <optional>
#include <utility>

#include "base/files.h"
#include "base/json.h"
#include "platform/system/sim_dir.h"

namespace platform::privacy {
namespace {

constexpr std::array<std::pair<Service, std::string_view>, 7> SERVICES{{
    {Service::events, "events"},
    {Service::reminders, "reminders"},
    {Service::contacts, "contacts"},
    {Service::microphone, "microphone"},
    {Service::speech, "speech"},
    {Service::location, "location"},
    {Service::photos, "photos"},
}};

constexpr std::array<std::pair<Authorization, std::string_view>, 10> STATES{{
    {Authorization::notDetermined, "notDetermined"},
    {Authorization::restricted, "restricted"},
    {Authorization::denied, "denied"},
    {Authorization::authorized, "authorized"},
    {Authorization::fullAccess, "fullAccess"},
    {Authorization::writeOnly, "writeOnly"},
    {Authorization::limited, "limited"},
    {Authorization::authorizedAlways, "authorizedAlways"},
    {Authorization::authorizedWhenInUse, "authorizedWhenInUse"},
    {Authorization::unknown, "unknown"},
}};

std::filesystem::path database() { return sim_dir() / "privacy.json"; }

// Read and rewritten under a lock, since a test and the program (or two programs) may both
// change the database.
base::files::FileLock locked() {
  base::files::make_private_dir(sim_dir());
  return base::files::FileLock(sim_dir() / "privacy.json.lock");
}

base::Json read_database() { return read_sim_object(database()); }

std::string text_at(const base::Json& db, std::string_view section, std::string_view key) {
  auto s = db.find(std::string(section));
  if (s == db.end() || !s->is_object()) return "";
  auto v = s->find(std::string(key));
  return v != s->end() && v->is_string() ? v->get<std::string>() : "";
}

Authorization named(std::string_view name) {
  if (name.empty()) return Authorization::notDetermined;
  for (auto [state, n] : STATES) {
    if (n == name) return state;
  }
  return Authorization::unknown;
}

void record_asked(base::Json& db, std::string_view what) {
  if (!db["asked"].is_array()) db["asked"] = base::Json::array();
  db["asked"].push_back(std::string(what));
}

}  // namespace

std::string_view service_name(Service service) {
  for (auto [s, n] : SERVICES) {
    if (s == service) return n;
  }
  return "";
}

std::string_view authorization_name(Authorization authorization) {
  for (auto [state, n] : STATES) {
    if (state == authorization) return n;
  }
  return "unknown";
}

Authorization status(Service service) {
  return named(text_at(read_database(), "status", service_name(service)));
}

Authorization request(Service service) {
  auto lock = locked();
  base::Json db = read_database();
  std::string name(service_name(service));
  Authorization now = named(text_at(db, "status", name));
  if (now != Authorization::notDetermined) return now;
  record_asked(db, name);
  std::string answer = text_at(db, "answers", name);
  if (answer == "error") {
    base::files::write_atomic(database(), base::dump(db, {.indent = 2}));
    throw RequestError("The operation couldn't be completed. (" + name + " request failed)");
  }
  Authorization given = answer.empty() ? Authorization::denied : named(answer);
  db["status"][name] = std::string(authorization_name(given));
  base::files::write_atomic(database(), base::dump(db, {.indent = 2}));
  return given;
}

bool request_full_access_to_events() {
  return request(Service::events) == Authorization::fullAccess;
}

bool request_full_access_to_reminders() {
  return request(Service::reminders) == Authorization::fullAccess;
}

bool request_contacts_access() {
  Authorization a = request(Service::contacts);
  return a == Authorization::authorized || a == Authorization::limited;
}

bool request_audio_access() { return request(Service::microphone) == Authorization::authorized; }

Authorization request_speech_authorization() { return request(Service::speech); }

Authorization request_photos_authorization() { return request(Service::photos); }

int determine_permission_to_automate(std::string_view bundle_id, bool ask_user_if_needed) {
  if (bundle_id.empty()) return paramErr;
  std::string id(bundle_id);
  auto recorded = [&](const base::Json& db) -> std::optional<int> {
    std::string state = text_at(db, "automation", id);
    if (state == "notRunning") return procNotFound;
    if (state == "allowed") return noErr;
    if (state == "denied") return errAEEventNotPermitted;
    if (!ask_user_if_needed) return errAEEventWouldRequireUserConsent;
    return std::nullopt;
  };
  if (auto answer = recorded(read_database())) return *answer;
  auto lock = locked();
  base::Json db = read_database();
  if (auto answer = recorded(db)) return *answer;
  record_asked(db, id);
  std::string answer = text_at(db, "automationAnswers", id);
  if (answer != "allowed") answer = "denied";
  db["automation"][id] = answer;
  base::files::write_atomic(database(), base::dump(db, {.indent = 2}));
  return answer == "allowed" ? noErr : errAEEventNotPermitted;
}

}  // namespace platform::privacy
