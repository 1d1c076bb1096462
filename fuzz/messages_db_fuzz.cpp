// Messages' database (chat.db) as the memory's reader finds it under ~/Library/Messages, with
// Full Disk Access: the bytes are the database file, opened read-only the way the program
// opens it, and its recent texts read with their senders, their chats and the styled bodies
// of texts that have no plain text.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "mac/local_data.h"
#include "mac/permissions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("messages_db_fuzz");
  fuzz::stop_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_scratch_home();
  fuzz::put(mac::TCC_DB().lexically_relative(fuzz::scratch_home()), "");  // an empty database opens
  fuzz::put(mac::MESSAGES_DB().lexically_relative(fuzz::scratch_home()), fuzz::bytes_of(data, size));
  (void)mac::recent_texts(30);
  return 0;
}
