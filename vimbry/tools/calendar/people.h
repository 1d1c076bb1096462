#pragma once
// The user's address book as the contact, call and mail tools read it: the contacts that match
// a name, and what a contact is shown by and can be reached at. A name in Hebrew letters that
// matches nobody is tried again in the English spellings the on-device model proposes, since
// many address books keep Hebrew-speaking friends under English letters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/stores/contacts.h"

namespace vimbry::calendar {

struct People {
  using Contact = platform::contacts::Contact;

  struct Found {
    std::vector<Contact> people;        // in the store's order
    std::optional<std::string> error;   // only when the address book may not be read
  };

  static constexpr std::string_view refused =
      "Orvessa may not read Contacts: System Settings, Privacy & Security, Contacts";
  static constexpr std::string_view spellingInstructions =
      "Write the given Hebrew name in English letters. Give up to 3 common spellings, comma separated, and "
      "nothing else.";

  // Asks for access on every call, with a store of its own.
  static Found find(std::string_view name);
  // The given and family names joined by a space, else the organization.
  static std::string named(const Contact& contact);
  static std::vector<std::string> emails(const Contact& contact);
  // As stored, those labelled mobile first, each group in stored order.
  static std::vector<std::string> phones(const Contact& contact);
};

// The characters of the text that have a numeric value, in order, and "+" when keepPlus.
std::string numerals(std::string_view text, bool keepPlus = false);

// The answer of a tool that found several candidates and acts on none: the question, then a
// line "- <label>" for each of the first `most` labels.
std::string whichOne(std::string_view question, const std::vector<std::string>& labels, std::size_t most);

}  // namespace vimbry::calendar
