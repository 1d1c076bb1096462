#pragma once
// Contacts: the user's address book. The simulated Mac keeps it under sim_dir() as vCard
// files (3.0 or 4.0, the form the Mac exports), contacts/*.vcf, read afresh on every query;
// the store's order is the files' names, then the cards' order in each. Access goes through
// the privacy database (privacy.h, the "contacts" service). A file that cannot be read is
// skipped with a log line, and so is a broken card, the rest of its file still read.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform::contacts {

// CNError's description, for a query the store refuses.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The label texts the platform stores for its standard labels.
inline constexpr std::string_view CNLabelPhoneNumberMobile = "_$!<Mobile>!$_";
inline constexpr std::string_view CNLabelHome = "_$!<Home>!$_";
inline constexpr std::string_view CNLabelWork = "_$!<Work>!$_";

struct LabeledValue {
  std::optional<std::string> label;  // none for an unlabelled value
  std::string value;                 // a phone number's stringValue, an address
};

struct Contact {
  std::string identifier;  // the card's UID, else "<file>:<card number>"
  std::string givenName;
  std::string middleName;
  std::string familyName;
  std::string nickname;
  std::string organizationName;
  std::vector<LabeledValue> phoneNumbers;
  std::vector<LabeledValue> emailAddresses;
};

// The keys a query fetches; a contact's other fields are left empty.
enum class Key { givenName, familyName, middleName, nickname, organizationName, phoneNumbers, emailAddresses };

// predicateForContacts(matchingName:): every word of the name starts a word of the contact's
// given, middle, family, nick or organization name, ignoring case and diacritics. A name
// without a word matches nobody.
struct Predicate {
  std::string name;
};
Predicate predicateForContacts(std::string_view matchingName);

class ContactStore {
 public:
  // Ask the user when they have not decided (see privacy.h); true when granted, limited
  // access included. Throws privacy::RequestError when the request itself fails.
  bool requestAccess();
  // unifiedContacts(matching:keysToFetch:), in the store's order. Throws Error without access.
  std::vector<Contact> unifiedContacts(const Predicate& predicate, const std::vector<Key>& keys) const;
};

// The label text the platform stores for a vCard value's TYPE list: cell gives
// the mobile label, home and work theirs, any other the first such value as written; none for
// a list of generic types only (pref, voice, internet...).
std::optional<std::string> label_for_types(const std::vector<std::string>& types);

}  // namespace platform::contacts
