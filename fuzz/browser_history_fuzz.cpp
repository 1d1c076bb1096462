// A browser's history database as the browser tool finds it: the bytes are both Chrome's
// profile History (read from a private copy) and Safari's History.db (read in place), each
// read for its visits and its downloads the way the tool asks for them.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "mac/browser_history.h"
#include "mac/permissions.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("browser_history_fuzz");
  fuzz::stop_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto database = fuzz::bytes_of(data, size);
  fuzz::clear_scratch_home();
  fuzz::put(mac::TCC_DB().lexically_relative(fuzz::scratch_home()), "");  // an empty database opens
  fuzz::put("Library/Application Support/Google/Chrome/Default/History", database);
  fuzz::put(mac::SAFARI_HISTORY().lexically_relative(fuzz::scratch_home()), database);
  (void)mac::browser_history("", 30, 60, "visits");
  (void)mac::browser_history("news", 30, 60, "downloads");
  return 0;
}
