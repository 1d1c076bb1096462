#include "base/curl_library.h"

#include "base/shared_library.h"

#include <stdexcept>

namespace base {
namespace {

// The soname the development package's link would have named.
constexpr const char* CURL_SONAME = "libcurl.so.4";

CurlLibrary open_curl() {
  const SharedLibrary library(CURL_SONAME, "libcurl");
  CurlLibrary c{};
  library.look_up("curl_easy_init", c.easy_init);
  library.look_up("curl_easy_cleanup", c.easy_cleanup);
  library.look_up("curl_easy_reset", c.easy_reset);
  library.look_up("curl_easy_setopt", c.easy_setopt);
  library.look_up("curl_easy_getinfo", c.easy_getinfo);
  library.look_up("curl_easy_strerror", c.easy_strerror);
  library.look_up("curl_easy_escape", c.easy_escape);
  library.look_up("curl_free", c.free);
  library.look_up("curl_slist_append", c.slist_append);
  library.look_up("curl_slist_free_all", c.slist_free_all);
  library.look_up("curl_multi_init", c.multi_init);
  library.look_up("curl_multi_cleanup", c.multi_cleanup);
  library.look_up("curl_multi_setopt", c.multi_setopt);
  library.look_up("curl_multi_add_handle", c.multi_add_handle);
  library.look_up("curl_multi_remove_handle", c.multi_remove_handle);
  library.look_up("curl_multi_perform", c.multi_perform);
  library.look_up("curl_multi_poll", c.multi_poll);
  library.look_up("curl_multi_info_read", c.multi_info_read);
  library.look_up("curl_multi_strerror", c.multi_strerror);
  library.look_up("curl_share_init", c.share_init);
  library.look_up("curl_share_setopt", c.share_setopt);
  library.look_up("curl_url", c.url);
  library.look_up("curl_url_cleanup", c.url_cleanup);
  library.look_up("curl_url_set", c.url_set);
  library.look_up("curl_url_get", c.url_get);
  decltype(&::curl_global_init) global_init = nullptr;
  library.look_up("curl_global_init", global_init);
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw std::runtime_error("libcurl could not be set up");
  return c;  // the library stays open for the rest of the process
}

}  // namespace

const CurlLibrary& curl() {
  // Daemon threads may still make requests as the program ends: never destroyed.
  // A failed open throws out of the initialiser, so the next use tries again.
  static const CurlLibrary* library = new CurlLibrary(open_curl());
  return *library;
}

}  // namespace base
