#pragma once
// What the program tells the user unasked: when to leave for a meeting, what to know before
// one, an offer to record an online one, a follow-up email after a recorded one, flights,
// parcels and bills, events found in messages, promises not kept yet, and once a setup tip.
// Each is told once (by a key in the told-once store), as a saved chat of its own with a
// notification that opens it, and written to the action log.
#include <filesystem>
#include <string>
#include <string_view>

#include "core/controller.h"

namespace agent {

inline constexpr std::string_view PREP_PROMPT =
    "A meeting is about to start. Below are the meeting and what my Mac knows of the people in it. Write me a "
    "short preparation, no greeting: for each person with something known, a line or two on the latest between "
    "us and what I promised them and have not done yet; then what to bring up. Skip the people with nothing "
    "known. When nothing is known of anyone, reply NOTHING alone.\n\n";
inline constexpr std::string_view FOLLOW_UP_PROMPT =
    "Below are the notes of a meeting I just had: {meeting}. Write the follow-up email I send everyone: a "
    "subject line first (\"Subject: …\"), a short thank you, the decisions, and the action items with who does "
    "each and by when. Write it in the notes' language, in my voice, ready to send, signed {name}, with no "
    "placeholder left.\n\n";
inline constexpr std::string_view ADMIN_PROMPT =
    "Below are notifications and emails I got lately. Tell me only what needs me to do or know something soon "
    "(a flight's change, a parcel to pick up or arriving, a bill or renewal due), one short line each with when. "
    "Skip ads, newsletters and what is done already. When nothing needs telling, reply NOTHING alone.\n\n";
inline constexpr std::string_view PROMISES_PROMPT =
    "Below are messages I sent lately that may promise something, each with what was said after it in that "
    "chat. List only the promises I have not kept yet, one short line each (to whom, what, by when if said). "
    "When all were kept or none is a real promise, reply NOTHING alone.\n\n";
inline constexpr std::string_view DATES_PROMPT =
    "Below are messages I got lately, each after its time. Today is {today}. List the events I would want in "
    "my calendar (a meeting, a class, an appointment, a party, a booking) that have a day and a time, one line "
    "each in the form \"YYYY-MM-DD HH:MM | minutes | title | place or empty\". Nothing past, and no deadline or "
    "delivery. When there is none, reply NOTHING alone.\n\n";

// Tells the text as a nudge: a saved chat of its own, a notification that opens it (with the
// join action when a meeting link is given), and an entry in the action log.
void nudge(core::TextControl& c, const std::string& title, const std::string& text,
           const std::string& meeting_link = "");

// Asks the model with the prompt and tells its answer, after the details, unless it is
// nothing; does nothing while a cloud vendor's monthly cap is reached.
void nudge_model(core::TextControl& c, const std::string& title, std::string_view prompt, const std::string& text,
                 const std::string& details = "", const std::string& meeting_link = "");

// One check each, called by the loop.
void nudge_leave(core::TextControl& c);
void nudge_meetings(core::TextControl& c);
void nudge_admin(core::TextControl& c);
void nudge_dates(core::TextControl& c);
void nudge_promises(core::TextControl& c);
void nudge_setup(core::TextControl& c);

// The follow-up email of a recorded meeting, by the meeting's base path.
void follow_up(core::TextControl& c, const std::filesystem::path& base);

// The loop; returns once the controller stops.
void nudge_loop(core::TextControl& c);

}  // namespace agent
