// Contacts' own database (an AddressBook-v22.abcddb), read with Full Disk Access for the names
// that say who wrote or called: the bytes are the database file, opened read-only the way
// the program opens it.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "mac/local_data.h"
#include "mac/permissions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("address_book_fuzz");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_scratch_home();
  fuzz::put(mac::TCC_DB().lexically_relative(fuzz::scratch_home()), "");  // an empty database opens
  fuzz::put((mac::ADDRESS_BOOKS() / "AddressBook-v22.abcddb").lexically_relative(fuzz::scratch_home()),
            fuzz::bytes_of(data, size));
  for (const auto& [key, name] : mac::contact_names()) (void)mac::_who(key, {{key, name}});
  return 0;
}
