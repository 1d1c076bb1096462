// The call history's database as the memory's reader finds it, with Full Disk Access: the
// bytes are the database file, opened read-only the way the program opens it, and its recent
// calls read into the lines the day's summary shows.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "mac/local_data.h"
#include "mac/permissions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("call_history_fuzz");
  fuzz::stop_clock();
  fuzz::set_time_zone("Asia/Jerusalem");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_scratch_home();
  fuzz::put(mac::TCC_DB().lexically_relative(fuzz::scratch_home()), "");  // an empty database opens
  fuzz::put(mac::CALLS_DB().lexically_relative(fuzz::scratch_home()), fuzz::bytes_of(data, size));
  (void)mac::recent_calls(30, 40);
  return 0;
}
