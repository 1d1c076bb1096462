#pragma once
// Orvessa speaking to the user unasked: notifications posted through the system's
// notification centre (answers of scheduled tasks, nudges, offers with a button), the first of a
// launch waiting for the user's permission, and what a click on one does.
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace mac {

inline constexpr std::size_t NOTE_TITLE_LIMIT = 200;   // characters
inline constexpr std::size_t NOTE_BODY_LIMIT = 1000;  // characters
// Shown while Orvessa is in front: banner, list and sound.
inline constexpr unsigned NOTE_PRESENTATION = 16 + 8 + 2;

// At start-up: takes the notification centre, installs the delegate and learns whether posting
// is already allowed. Without the framework nothing is ever posted.
void watch_notes();

// Asks macOS, once a launch, for permission to post; `post` runs once it is given. False when
// there is no centre or this launch already asked.
bool _ask_to_post(std::function<void()> post);

// What a notification may carry besides its title and text; empty fields are left out.
struct NoteExtras {
  std::string chat;         // the saved chat a click opens
  std::string offer;        // the key of the offer its "act" button runs
  std::string button;       // the "act" button's title; "Record" when empty
  std::string meeting_url;  // the link "Join Meeting" opens
};

// True when the notification went to macOS or waits for the user's permission; false when
// Orvessa cannot post. Any thread.
bool _post(const std::string& title, const std::string& text, const NoteExtras& extras = {});

// A notification whose click opens the chat, with "Join Meeting" when a link is given.
void notify(const std::string& title, const std::string& text,
            const std::optional<std::string>& chat = std::nullopt,
            const std::string& meeting_url = "");
// A notification with a button that runs `act` at most once, on a thread of its own.
void offer(const std::string& title, const std::string& text, const std::string& button,
           std::function<void()> act, const std::string& meeting_url = "");

// A click: the notification's user info plus "action" ("act", "join" or "open"). Main thread.
void note_clicked(const std::map<std::string, std::string>& click);

// Brings the saved chat to the front in the chat window; nothing without a controller.
void _open_chat(const std::string& chat_id);

namespace detail {
// Whether macOS lets Orvessa post, as far as this launch knows.
bool _may_post();
// How many offers wait for their button.
std::size_t _offer_count();
// Forgets the centre, the permission and the offers, as a fresh launch.
void _forget_notes();
}  // namespace detail

}  // namespace mac
