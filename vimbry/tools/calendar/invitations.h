#pragma once
// The hidden tools only the main program runs by name: deleteEvent, its undo of an event it
// added, and sendInvite, which mails an invitation from the user's Mail and adds the meeting
// to the calendar. Their results are English; the main program reads their openings
// ("Sent", "Not sent: ", "Not done: ") and the closing "Event id: " line.
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {

struct DeleteEvent {
  struct Arguments {
    std::string id;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // Every outcome is a text.
  static std::string call(const Arguments& arguments);
};

struct SendInvite {
  struct Arguments {
    std::string to;  // one address a line
    std::string subject;
    std::string body;
    std::string ics;  // "{ORGANIZER}" stands for the sender's address
    std::string title;
    double start = 0;  // epoch seconds
    long long minutes = 0;
    std::string location;

    static platform::fm::GenerationSchema schema();
    static Arguments from(const platform::fm::GeneratedContent& content);
  };

  // No arguments: prints the address Mail sends from.
  static const std::string_view me;
  // Sends the mail. Arguments: the addresses one a line, the subject, the body and the path
  // of the invitation file it attaches.
  static const std::string_view script;

  // ~/Kelbrin Files/Invitations/invite.ics, which every invitation replaces.
  static std::filesystem::path file();

  // Refusals and failures of Mail or the calendar are texts; a folder or file that cannot be
  // written throws.
  static std::string call(const Arguments& arguments);
};

std::shared_ptr<Tool> makeDeleteEvent();
std::shared_ptr<Tool> makeSendInvite();

}  // namespace vimbry::calendar
