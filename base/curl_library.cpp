#include "base/curl_library.h"

#include <dlfcn.h>

#include <mutex>
#include <stdexcept>
#include <string>

namespace base {
namespace {

// The soname the development package's link would have named.
constexpr const char* CURL_SONAME = "libcurl.so.4";

template <class Function>
void look_up(void* library, const char* name, Function& entry) {
  entry = reinterpret_cast<Function>(dlsym(library, name));
  if (!entry) throw std::runtime_error(std::string("libcurl has no ") + name);
}

CurlLibrary open_curl() {
  void* library = dlopen(CURL_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (!library) throw std::runtime_error(std::string("cannot open libcurl: ") + dlerror());
  CurlLibrary c{};
  look_up(library, "curl_easy_init", c.easy_init);
  look_up(library, "curl_easy_cleanup", c.easy_cleanup);
  look_up(library, "curl_easy_reset", c.easy_reset);
  look_up(library, "curl_easy_setopt", c.easy_setopt);
  look_up(library, "curl_easy_getinfo", c.easy_getinfo);
  look_up(library, "curl_easy_strerror", c.easy_strerror);
  look_up(library, "curl_easy_escape", c.easy_escape);
  look_up(library, "curl_free", c.free);
  look_up(library, "curl_slist_append", c.slist_append);
  look_up(library, "curl_slist_free_all", c.slist_free_all);
  look_up(library, "curl_multi_init", c.multi_init);
  look_up(library, "curl_multi_cleanup", c.multi_cleanup);
  look_up(library, "curl_multi_setopt", c.multi_setopt);
  look_up(library, "curl_multi_add_handle", c.multi_add_handle);
  look_up(library, "curl_multi_remove_handle", c.multi_remove_handle);
  look_up(library, "curl_multi_perform", c.multi_perform);
  look_up(library, "curl_multi_poll", c.multi_poll);
  look_up(library, "curl_multi_info_read", c.multi_info_read);
  look_up(library, "curl_multi_strerror", c.multi_strerror);
  look_up(library, "curl_share_init", c.share_init);
  look_up(library, "curl_share_setopt", c.share_setopt);
  look_up(library, "curl_url", c.url);
  look_up(library, "curl_url_cleanup", c.url_cleanup);
  look_up(library, "curl_url_set", c.url_set);
  look_up(library, "curl_url_get", c.url_get);
  decltype(&::curl_global_init) global_init = nullptr;
  look_up(library, "curl_global_init", global_init);
  if (global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
    throw std::runtime_error("libcurl could not be set up");
  return c;  // the library stays open for the rest of the process
}

}  // namespace

const CurlLibrary& curl() {
  // Daemon threads may still make requests as the program ends: never destroyed.
  static std::once_flag once;
  static const CurlLibrary* library = nullptr;
  std::call_once(once, [] { library = new CurlLibrary(open_curl()); });
  return *library;
}

}  // namespace base
