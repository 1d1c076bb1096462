#include <memory>

#include "vimbry/tools/calendar/change_event.h"
#include "vimbry/tools/calendar/contact_tools.h"
#include "vimbry/tools/calendar/create_event.h"
#include "vimbry/tools/calendar/events.h"
#include "vimbry/tools/calendar/events_json.h"
#include "vimbry/tools/calendar/invitations.h"
#include "vimbry/tools/calendar/mail.h"
#include "vimbry/tools/calendar/messages.h"
#include "vimbry/tools/calendar/reminders.h"
#include "vimbry/tools/calendar/timer.h"
#include "vimbry/tools/places/apps.h"
#include "vimbry/tools/places/clipboard_history.h"
#include "vimbry/tools/places/device_state.h"
#include "vimbry/tools/places/directions.h"
#include "vimbry/tools/places/do_on_mac.h"
#include "vimbry/tools/places/files.h"
#include "vimbry/tools/places/find_photos.h"
#include "vimbry/tools/places/find_image.h"
#include "vimbry/tools/places/git_activity.h"
#include "vimbry/tools/places/my_location.h"
#include "vimbry/tools/places/notes.h"
#include "vimbry/tools/places/place_search.h"
#include "vimbry/tools/places/quote.h"
#include "vimbry/tools/places/read_page.h"
#include "vimbry/tools/places/run_shortcut.h"
#include "vimbry/tools/places/shell_history.h"
#include "vimbry/tools/places/weather.h"
#include "vimbry/tools/places/web_search.h"
#include "vimbry/tools/places/websites.h"
#include "vimbry/tools/tool_table.h"

namespace vimbry::tools {

// Each tool module of the calendar and place folders adds its entry here.
const std::vector<ToolModule>& programModules() {
  static const std::vector<ToolModule> modules{
      {"contacts, calls, mail and messages",
       [] {
         return Tools{std::make_shared<calendar::FindContact>(), std::make_shared<calendar::Call>(),
                      std::make_shared<calendar::Emails>(), std::make_shared<calendar::SendEmail>(),
                      std::make_shared<calendar::GetChats>(), std::make_shared<calendar::SendMessage>()};
       }},
      {"reading the calendar", [] { return Tools{calendar::makeGetEvents(), calendar::makeEventsJSON()}; }},
      {"changing the calendar and invitations",
       [] {
         return Tools{calendar::makeCreateEvent(), calendar::makeChangeEvent(), calendar::makeDeleteEvent(),
                      calendar::makeSendInvite()};
       }},
      {"reminders and timers", [] { return Tools{calendar::makeReminders(), calendar::makeSetTimer()}; },
       [] { calendar::SetTimer::set = false; }},
      {"notes and histories",
       [] {
         return Tools{std::make_shared<places::SearchNotes>(), std::make_shared<places::ClipboardHistory>(),
                      std::make_shared<places::ShellHistory>()};
       }},
      {"the user's files and photos",
       [] {
         return Tools{std::make_shared<places::RecentFiles>(), std::make_shared<places::FindFiles>(),
                      std::make_shared<places::FindPhotos>()};
       }},
      {"commits and the Mac's state",
       [] { return Tools{std::make_shared<places::GitActivity>(), std::make_shared<places::DeviceState>()}; }},
      {"where the user is, places and routes",
       [] { return Tools{places::makeMyLocation(), places::makePlaceSearch(), places::makeDirections()}; }},
      {"the weather", [] { return Tools{places::makeWeather()}; }},
      {"the web: search, Wikipedia, pages and pictures",
       [] {
         return Tools{places::makeSearchWeb(), places::makeWikipedia(), places::makeReadPage(),
                      places::makeFindImage()};
       }},
      {"market prices", [] { return Tools{places::makeQuote()}; }},
      {"the user's shortcuts", [] { return Tools{places::makeRunShortcut()}; }},
      {"websites, apps and scripts",
       [] {
         return Tools{places::makeOpenWebsite(), places::makeOpenApp(), places::makeOpenApps(),
                      places::makeDoOnMac()};
       }},
  };
  return modules;
}

}  // namespace vimbry::tools
