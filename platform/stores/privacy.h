#pragma once
// The privacy authorization interfaces (EventKit, Contacts, audio capture, speech recognition,
// Core Location, Photos, and the Apple Events automation permission). The simulated Mac keeps
// its privacy database in sim_dir()/privacy.json, so a test or a user sets the states and the
// user's answers there:
//   {
//     "status":  {"<service>": "<state>"},          what the system has recorded
//     "answers": {"<service>": "<state>" | "error"}, what the user answers when asked
//     "automation":        {"<bundle id>": "allowed" | "denied" | "notAsked" | "notRunning"},
//     "automationAnswers": {"<bundle id>": "allowed" | "denied"},
//     "asked": ["<service or bundle id>", ...]       appended each time the user is asked
//   }
// Services: events, reminders, contacts, microphone, speech, location, photos. States are the
// frameworks' case names (notDetermined, restricted, denied, authorized, fullAccess, writeOnly,
// limited, authorizedAlways, authorizedWhenInUse). A missing state is notDetermined; a request
// nobody scripted an answer for is refused.
#include <stdexcept>
#include <string>
#include <string_view>

namespace platform::privacy {

enum class Service { events, reminders, contacts, microphone, speech, location, photos };

// Every case any of the frameworks reports; unknown stands for a case this table lacks.
enum class Authorization {
  notDetermined,
  restricted,
  denied,
  authorized,
  fullAccess,
  writeOnly,
  limited,
  authorizedAlways,
  authorizedWhenInUse,
  unknown,
};

std::string_view service_name(Service service);
std::string_view authorization_name(Authorization authorization);

// The recorded state, read without asking the user.
Authorization status(Service service);

// Asks the user when the state is not determined yet (their answer becomes the recorded state)
// and gives the state after the request. Throws RequestError when the framework reports an
// error for the request.
Authorization request(Service service);

struct RequestError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The frameworks' own forms of the requests.
bool request_full_access_to_events();     // EventKit: granted
bool request_full_access_to_reminders();  // EventKit: granted
bool request_contacts_access();           // Contacts: granted (limited access included)
bool request_audio_access();              // AVCaptureDevice: granted
Authorization request_speech_authorization();
Authorization request_photos_authorization();  // read and write

// AEDeterminePermissionToAutomateTarget for any event class and id of the application with the
// bundle identifier: noErr, errAEEventNotPermitted, errAEEventWouldRequireUserConsent when
// asking is off and the user was never asked, procNotFound when it is not running, paramErr
// when no descriptor can be made.
inline constexpr int noErr = 0;
inline constexpr int paramErr = -50;
inline constexpr int procNotFound = -600;
inline constexpr int errAEEventNotPermitted = -1743;
inline constexpr int errAEEventWouldRequireUserConsent = -1744;
int determine_permission_to_automate(std::string_view bundle_id, bool ask_user_if_needed);

}  // namespace platform::privacy
