// What the feed reader's page script answers from a LinkedIn or X page, as Chrome hands it
// back (the page's own scripts can change what it collects): read for the posts, then each
// post keyed and shown the way the feed tools show it to the model.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "fuzz/scratch_home.h"
#include "mac/feed_reader.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::make_scratch_home("feed_reader_fuzz");
  fuzz::set_time_zone("Asia/Jerusalem");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string answer(reinterpret_cast<const char*>(data), size);
  try {
    const auto read = mac::_page_answer(answer);
    int i = 0;
    for (const auto& post : read.posts.value_or(std::vector<base::Json>{})) {
      (void)mac::_key(post);
      (void)mac::_shown(++i, post);
    }
  } catch (const std::exception&) {
    // the feed tool answers the model with the reason
  }
  return 0;
}
