#include "vimbry/tools/calendar/people.h"

#include <algorithm>

#include "base/text.h"
#include "base/unicode_classes.h"
#include "platform/model/foundation_models.h"
#include "vimbry/tool_text.h"

namespace vimbry::calendar {

namespace contacts = platform::contacts;
namespace fm = platform::fm;

namespace {

const std::vector<contacts::Key>& fetchedKeys() {
  static const std::vector<contacts::Key> keys{contacts::Key::givenName, contacts::Key::familyName,
                                               contacts::Key::organizationName, contacts::Key::phoneNumbers,
                                               contacts::Key::emailAddresses};
  return keys;
}

// A query the store refuses finds nobody: the caller cannot tell it from an empty answer.
std::vector<contacts::Contact> matching(const contacts::ContactStore& store, std::string_view name) {
  try {
    return store.unifiedContacts(contacts::predicateForContacts(name), fetchedKeys());
  } catch (const std::exception&) {
    return {};
  }
}

std::string trimmedPiece(std::string_view piece) {
  std::u32string chars = base::text::to_u32(piece);
  auto loose = [](char32_t c) { return base::text::is_space(c) || base::text::is_punctuation(c); };
  auto first = std::find_if_not(chars.begin(), chars.end(), loose);
  if (first == chars.end()) return "";
  auto last = std::find_if_not(chars.rbegin(), std::make_reverse_iterator(first), loose).base();
  return base::text::from_u32(std::u32string(first, last));
}

// The model's English spellings of the name, in its order; none when it fails.
std::vector<std::string> spellings(std::string_view name) {
  std::string answer;
  try {
    fm::LanguageModelSession session(fm::SystemLanguageModel::defaultModel(), {},
                                     std::string(People::spellingInstructions));
    answer = session.respond(fm::Prompt{std::string(name)}).content;
  } catch (const std::exception&) {
    return {};
  }
  std::vector<std::string> pieces;
  for (const std::string& piece : base::text::split(answer, ",")) {
    std::string trimmed = trimmedPiece(piece);
    if (!trimmed.empty()) pieces.push_back(std::move(trimmed));
  }
  return pieces;
}

}  // namespace

std::string numerals(std::string_view text, bool keepPlus) {
  std::u32string kept;
  for (char32_t c : base::text::to_u32(text)) {
    if (base::text::is_numeric(c) || (keepPlus && c == U'+')) kept.push_back(c);
  }
  return base::text::from_u32(kept);
}

std::string whichOne(std::string_view question, const std::vector<std::string>& labels, std::size_t most) {
  std::vector<std::string> lines;
  for (std::size_t i = 0; i < std::min(labels.size(), most); ++i) lines.push_back("- " + labels[i]);
  return std::string(question) + base::text::join(lines, "\n");
}

People::Found People::find(std::string_view name) {
  contacts::ContactStore store;
  try {
    if (!store.requestAccess()) return {{}, std::string(refused)};
  } catch (const std::exception&) {
    return {{}, std::string(refused)};
  }
  std::vector<Contact> found = matching(store, name);
  if (!found.empty() || !hebrew(name)) return {std::move(found), std::nullopt};
  for (const std::string& spelling : spellings(name)) {
    found = matching(store, spelling);
    if (!found.empty()) break;
  }
  return {std::move(found), std::nullopt};
}

std::string People::named(const Contact& contact) {
  std::vector<std::string> names;
  for (const std::string* part : {&contact.givenName, &contact.familyName}) {
    if (!part->empty()) names.push_back(*part);
  }
  std::string joined = base::text::join(names, " ");
  return joined.empty() ? contact.organizationName : joined;
}

std::vector<std::string> People::emails(const Contact& contact) {
  std::vector<std::string> addresses;
  for (const auto& address : contact.emailAddresses) addresses.push_back(address.value);
  return addresses;
}

std::vector<std::string> People::phones(const Contact& contact) {
  auto mobile = [](const contacts::LabeledValue& number) {
    return number.label.value_or("").find("Mobile") != std::string::npos;
  };
  std::vector<contacts::LabeledValue> sorted = contact.phoneNumbers;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&mobile](const auto& a, const auto& b) { return mobile(a) && !mobile(b); });
  std::vector<std::string> numbers;
  for (const auto& number : sorted) numbers.push_back(number.value);
  return numbers;
}

}  // namespace vimbry::calendar
