// The contact store's query over an address book it did not write: the input's first line is
// the name asked for (as the contacts tool passes the model's words), the rest the one .vcf
// file of the simulated address book. Every key is fetched, so every field is read.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/scratch_home.h"
#include "platform/stores/contacts.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("contacts_query_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using platform::contacts::Key;
  const std::string_view input = fuzz::bytes_of(data, size);
  const auto line_end = input.find('\n');
  const std::string_view name = input.substr(0, line_end);
  const std::string_view book = line_end == std::string_view::npos ? "" : input.substr(line_end + 1);
  fuzz::clear_scratch_home();
  fuzz::put("sim/privacy.json", R"({"status": {"contacts": "authorized"}})");
  fuzz::put("sim/contacts/book.vcf", book);
  platform::contacts::ContactStore store;
  (void)store.unifiedContacts(platform::contacts::predicateForContacts(name),
                              {Key::givenName, Key::familyName, Key::middleName, Key::nickname,
                               Key::organizationName, Key::phoneNumbers, Key::emailAddresses});
  return 0;
}
