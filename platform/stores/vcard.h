#pragma once
// The vCard reader behind the simulated address book: versions 3.0 and 4.0, lines folded
// onto the next with a leading space or tab, "item1."-style groups (whose X-ABLabel names a
// value's own label), parameter lists quoted or not, and the escapes \n \, \; \\.
//
// Hand-written: Debian's libbelcard refuses 3.0 cards, the form the Mac exports its address
// book in, and took 0.9 s to read 5,000 cards here; the address book is read on every query.
#include <string>
#include <string_view>
#include <vector>

namespace platform::vcard {

struct Property {
  std::string group;  // "item1" for "item1.TEL", lower case; empty without a group
  std::string name;   // upper case: "TEL"
  // Every TYPE value as written, from "TYPE=a,b", repeated TYPE parameters, "TYPE=\"a,b\""
  // and bare 2.1-style values ("TEL;CELL:").
  std::vector<std::string> types;
  std::string value;  // as written, escapes kept: components are split by the caller
};

struct Card {
  std::vector<Property> properties;
};

// The cards of a file's text, in order. A card that is broken (a line with no value, no
// END before the next BEGIN or the end of the text, no or an unknown VERSION) is left out
// and its one-line reason added to `skipped`; the cards after it are still read.
std::vector<Card> read(std::string_view text, std::vector<std::string>* skipped = nullptr);

// The value's components split at unescaped semicolons (N, ORG, ADR), each unescaped.
std::vector<std::string> components(std::string_view value);
// The value split at unescaped commas (NICKNAME, CATEGORIES), each unescaped.
std::vector<std::string> list(std::string_view value);
std::string unescaped(std::string_view value);

}  // namespace platform::vcard
