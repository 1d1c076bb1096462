#include "platform/stores/contacts.h"

#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <filesystem>

#include "base/files.h"
#include "base/log.h"
#include "base/text.h"
#include "platform/stores/privacy.h"
#include "platform/stores/vcard.h"
#include "platform/system/sim_dir.h"

namespace platform::contacts {
namespace {

namespace fs = std::filesystem;

bool same_ascii(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

bool is_ascii(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// A name folded for matching: lower case, without diacritics (Latin accents, Hebrew points).
std::string folded(std::string_view name) {
  if (is_ascii(name)) {
    std::string out(name);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfd = icu::Normalizer2::getNFDInstance(status);
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<int32_t>(name.size())));
  icu::UnicodeString decomposed = U_SUCCESS(status) ? nfd->normalize(text, status) : text;
  if (U_FAILURE(status)) decomposed = text;
  icu::UnicodeString bare;
  for (int32_t i = 0; i < decomposed.length();) {
    UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) bare.append(c);
    i += U16_LENGTH(c);
  }
  bare.foldCase();
  std::string out;
  bare.toUTF8String(out);
  return out;
}

bool is_word_part(char32_t c) { return base::text::is_alnum(c) || u_getCombiningClass(c) != 0; }

// The folded words of a text: runs of letters, digits and marks.
void add_words(std::string_view text, std::vector<std::string>& words) {
  std::string f = folded(text);
  if (is_ascii(f)) {
    // Most names: split in place, without the round trip through code points.
    std::size_t start = 0;
    for (std::size_t i = 0; i <= f.size(); ++i) {
      if (i < f.size() && std::isalnum(static_cast<unsigned char>(f[i]))) continue;
      if (i > start) words.push_back(f.substr(start, i - start));
      start = i + 1;
    }
    return;
  }
  std::u32string cps = base::text::to_u32(f);
  std::u32string word;
  auto flush = [&] {
    if (!word.empty()) words.push_back(base::text::from_u32(word));
    word.clear();
  };
  for (char32_t c : cps) {
    if (is_word_part(c)) word += c;
    else flush();
  }
  flush();
}

bool matches(const std::vector<std::string>& asked, const Contact& c) {
  std::vector<std::string> words;
  for (const std::string* field : {&c.givenName, &c.middleName, &c.familyName, &c.nickname, &c.organizationName}) {
    if (!field->empty()) add_words(*field, words);
  }
  return std::all_of(asked.begin(), asked.end(), [&](const std::string& a) {
    return std::any_of(words.begin(), words.end(), [&](const std::string& w) { return w.starts_with(a); });
  });
}

std::string first_value(const vcard::Card& card, std::string_view name) {
  for (const auto& p : card.properties) {
    if (p.name == name) return p.value;
  }
  return "";
}

// The label an item group gives its values ("item1.X-ABLabel:Office").
std::optional<std::string> group_label(const vcard::Card& card, const std::string& group) {
  if (group.empty()) return std::nullopt;
  for (const auto& p : card.properties) {
    if (p.group == group && p.name == "X-ABLABEL") return vcard::unescaped(p.value);
  }
  return std::nullopt;
}

std::string phone_value(std::string value) {
  // 4.0 writes a number as a URI: "TEL;VALUE=uri:tel:+1-555-0100".
  if (value.size() > 4 && same_ascii(std::string_view(value).substr(0, 4), "tel:")) value.erase(0, 4);
  return value;
}

// The card's identifier and names: all a name query looks at, so the numbers and addresses of
// the many cards that do not match are never read.
Contact named(const vcard::Card& card, const std::string& fallback_id) {
  Contact c;
  c.identifier = vcard::unescaped(first_value(card, "UID"));
  if (c.identifier.empty()) c.identifier = fallback_id;
  bool has_n = false;
  std::string full_name;
  for (const auto& p : card.properties) {
    if (p.name == "N" && !has_n) {
      has_n = true;
      auto parts = vcard::components(p.value);
      parts.resize(std::max<std::size_t>(parts.size(), 3));
      c.familyName = base::text::strip(parts[0]);
      c.givenName = base::text::strip(parts[1]);
      c.middleName = base::text::strip(parts[2]);
    } else if (p.name == "FN" && full_name.empty()) {
      full_name = base::text::strip(vcard::unescaped(p.value));
    } else if (p.name == "NICKNAME" && c.nickname.empty()) {
      c.nickname = base::text::strip(vcard::unescaped(p.value));
    } else if (p.name == "ORG" && c.organizationName.empty()) {
      c.organizationName = base::text::strip(vcard::components(p.value).front());
    }
  }
  // A card without N (allowed in 4.0) still has its formatted name, kept as the given name
  // unless it only repeats the organization's.
  if (!has_n && full_name != c.organizationName) c.givenName = full_name;
  return c;
}

void add_numbers_and_addresses(const vcard::Card& card, Contact& c) {
  for (const auto& p : card.properties) {
    if (p.name != "TEL" && p.name != "EMAIL") continue;
    auto label = group_label(card, p.group);
    if (!label) label = label_for_types(p.types);
    std::string value = base::text::strip(vcard::unescaped(p.value));
    if (p.name == "TEL") c.phoneNumbers.push_back({label, phone_value(value)});
    else c.emailAddresses.push_back({label, value});
  }
}

void keep_only(Contact& c, const std::vector<Key>& keys) {
  auto has = [&](Key k) { return std::find(keys.begin(), keys.end(), k) != keys.end(); };
  if (!has(Key::givenName)) c.givenName.clear();
  if (!has(Key::familyName)) c.familyName.clear();
  if (!has(Key::middleName)) c.middleName.clear();
  if (!has(Key::nickname)) c.nickname.clear();
  if (!has(Key::organizationName)) c.organizationName.clear();
  if (!has(Key::phoneNumbers)) c.phoneNumbers.clear();
  if (!has(Key::emailAddresses)) c.emailAddresses.clear();
}

std::vector<fs::path> card_files() {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(sim_dir() / "contacts", error)) {
    if (entry.path().extension() == ".vcf" && entry.is_regular_file(error)) files.push_back(entry.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::optional<std::string> label_for_types(const std::vector<std::string>& types) {
  static constexpr std::string_view generic[] = {"pref", "voice", "internet", "x400", "text", "msg"};
  auto is = [](std::string_view type, std::string_view name) { return same_ascii(type, name); };
  for (const auto& t : types) {
    if (is(t, "cell")) return std::string(CNLabelPhoneNumberMobile);
  }
  for (const auto& t : types) {
    if (is(t, "home")) return std::string(CNLabelHome);
    if (is(t, "work")) return std::string(CNLabelWork);
  }
  for (const auto& t : types) {
    bool plain = std::any_of(std::begin(generic), std::end(generic), [&](std::string_view g) { return is(t, g); });
    if (!plain) return t;
  }
  return std::nullopt;
}

Predicate predicateForContacts(std::string_view matchingName) { return Predicate{std::string(matchingName)}; }

bool ContactStore::requestAccess() { return privacy::request_contacts_access(); }

std::vector<Contact> ContactStore::unifiedContacts(const Predicate& predicate, const std::vector<Key>& keys) const {
  auto a = privacy::status(privacy::Service::contacts);
  if (a != privacy::Authorization::authorized && a != privacy::Authorization::limited) {
    throw Error("Access Denied");
  }
  std::vector<std::string> asked;
  add_words(predicate.name, asked);
  std::vector<Contact> found;
  if (asked.empty()) return found;
  for (const fs::path& file : card_files()) {
    auto text = base::files::read(file);
    if (!text || !base::text::is_valid_utf8(*text)) {
      base::log::failed("Reading " + file.string(), text ? "not UTF-8 text, skipped" : "cannot be read, skipped");
      continue;
    }
    std::vector<std::string> skipped;
    auto cards = vcard::read(*text, &skipped);
    for (const auto& why : skipped) base::log::failed("Reading " + file.string(), why + ", skipped");
    for (std::size_t i = 0; i < cards.size(); ++i) {
      Contact c = named(cards[i], file.filename().string() + ":" + std::to_string(i + 1));
      if (!matches(asked, c)) continue;
      add_numbers_and_addresses(cards[i], c);
      keep_only(c, keys);
      found.push_back(std::move(c));
    }
  }
  return found;
}

}  // namespace platform::contacts
