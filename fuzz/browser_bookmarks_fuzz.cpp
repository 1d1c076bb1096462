// A Chromium browser's Bookmarks file as the browser tool finds it in a profile: read for every
// bookmark the search picks, named by its folders, however deep they nest.
#include <cstddef>
#include <cstdint>

#include "fuzz/scratch_home.h"
#include "mac/browser_history.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("browser_bookmarks_fuzz");
  fuzz::stop_clock();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::clear_scratch_home();
  fuzz::put("Library/Application Support/Google/Chrome/Default/Bookmarks", fuzz::bytes_of(data, size));
  (void)mac::browser_history("", 30, 60, "bookmarks");
  return 0;
}
