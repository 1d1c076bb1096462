#include "vimbry/tools/calendar/contact_tools.h"

#include <algorithm>

#include "base/text.h"
#include "vimbry/cards.h"
#include "vimbry/conversation.h"
#include "vimbry/programs.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/calendar/people.h"

namespace vimbry::calendar {

namespace fm = platform::fm;

namespace {

constexpr std::size_t contactsListed = 5;
constexpr std::size_t numberDigits = 7;

std::string firstOr(const std::vector<std::string>& values) { return values.empty() ? "" : values.front(); }

// Asks, then hands "tel:<number>" to open; shown is how the result names whom it calls.
std::string dial(const std::string& details, const std::string& number, const std::string& shown) {
  if (!confirmed(say("Orvessa: call?", "להתקשר?"), details, say("Call", "התקשר"))) {
    return say("Not called: the user did not let it.", "לא התקשרתי: המשתמש לא אישר.");
  }
  if (auto failed = open({"tel:" + number})) return say("The call failed: ", "השיחה נכשלה: ") + *failed;
  return say("Calling " + shown + " through the iPhone.", "מתקשר אל " + shown + " דרך האייפון.");
}

}  // namespace

fm::GenerationSchema ContactName::schema() {
  return fm::GenerationSchema(
      fm::Schema::object("Arguments", {fm::Schema::property("name", "The person's name", fm::Schema::string())}));
}

ContactName ContactName::from(const fm::GeneratedContent& content) { return {content.text("name")}; }

fm::GenerationSchema CallWho::schema() {
  return fm::GenerationSchema(fm::Schema::object(
      "Arguments", {fm::Schema::property("who", "A person's name, or a phone number", fm::Schema::string())}));
}

CallWho CallWho::from(const fm::GeneratedContent& content) { return {content.text("who")}; }

std::string FindContact::call(const ContactName& arguments) {
  doing("Looking in your contacts…", "מחפש באנשי הקשר…");
  People::Found found = People::find(arguments.name);
  if (found.error) return *found.error;
  if (found.people.empty()) {
    return say("No contact called " + arguments.name + ".", "אין איש קשר בשם " + arguments.name + ".");
  }
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::min(found.people.size(), contactsListed); ++i) {
    const auto& contact = found.people[i];
    std::string shown = People::named(contact);
    std::vector<std::string> phones = People::phones(contact);
    std::vector<std::string> emails = People::emails(contact);
    card({shown, firstOr(emails), firstOr(phones), "", {say("Call", "התקשר"), say("Email", "שלח מייל")}});
    std::vector<std::string> reachable = phones;
    reachable.insert(reachable.end(), emails.begin(), emails.end());
    lines.push_back(shown + ": " + base::text::join(reachable, ", "));
  }
  return base::text::join(lines, "\n") + shownAsCards() +
         say("\n(Contacts matching the name only: they do not say who is the user's family or what anyone is to "
             "them. Never guess it.)",
             "\n(אנשי קשר שתואמים את השם בלבד: לא כתוב בהם מי מהם משפחה של המשתמש או מה הקשר אליו. אל תנחש.)");
}

std::string Call::call(const CallWho& arguments) {
  doing("Getting the call ready…", "מכין את השיחה…");
  std::string number = numerals(arguments.who, true);
  if (base::text::length(numerals(arguments.who)) >= numberDigits) return dial(number, number, number);

  People::Found found = People::find(arguments.who);
  if (found.error) return *found.error;
  std::vector<People::Contact> numbered;
  std::copy_if(found.people.begin(), found.people.end(), std::back_inserter(numbered),
               [](const auto& contact) { return !contact.phoneNumbers.empty(); });
  if (numbered.empty()) {
    return say("Not called: no number for " + arguments.who + ". Ask the user for it.",
               "לא התקשרתי: אין מספר ל-" + arguments.who + ". שאל את המשתמש.");
  }
  if (numbered.size() > 1) {
    std::vector<std::string> labels;
    for (const auto& contact : numbered) labels.push_back(People::named(contact) + ", " + People::phones(contact).front());
    return whichOne(say("Not called: which one? Ask the user:\n", "לא התקשרתי: למי מהם? שאל את המשתמש:\n"), labels,
                    contactsListed);
  }
  std::string stored = People::phones(numbered.front()).front();
  std::string label = People::named(numbered.front()) + ", " + stored;
  return dial(label, numerals(stored, true), label);
}

}  // namespace vimbry::calendar
