#pragma once
// libcurl, opened at its first use rather than as the program starts: a run that makes no
// request and parses no URL (most of the helper's) never loads it nor the two dozen libraries
// it brings (TLS, HTTP/2, Kerberos, LDAP, IDN...), whose symbol lookups cost every start
// milliseconds. The ELF loader has no deferred loading of its own, so the few entry points the
// client uses are looked up here, each with the very type the header declares. curl's types
// and constants come from its header as usual.
#include <curl/curl.h>

namespace base {

struct CurlLibrary {
  decltype(&::curl_easy_init) easy_init;
  decltype(&::curl_easy_cleanup) easy_cleanup;
  decltype(&::curl_easy_reset) easy_reset;
  decltype(&::curl_easy_setopt) easy_setopt;
  decltype(&::curl_easy_getinfo) easy_getinfo;
  decltype(&::curl_easy_strerror) easy_strerror;
  decltype(&::curl_easy_escape) easy_escape;
  decltype(&::curl_free) free;
  decltype(&::curl_slist_append) slist_append;
  decltype(&::curl_slist_free_all) slist_free_all;
  decltype(&::curl_multi_init) multi_init;
  decltype(&::curl_multi_cleanup) multi_cleanup;
  decltype(&::curl_multi_setopt) multi_setopt;
  decltype(&::curl_multi_add_handle) multi_add_handle;
  decltype(&::curl_multi_remove_handle) multi_remove_handle;
  decltype(&::curl_multi_perform) multi_perform;
  decltype(&::curl_multi_poll) multi_poll;
  decltype(&::curl_multi_info_read) multi_info_read;
  decltype(&::curl_multi_strerror) multi_strerror;
  decltype(&::curl_share_init) share_init;
  decltype(&::curl_share_setopt) share_setopt;
  decltype(&::curl_url) url;
  decltype(&::curl_url_cleanup) url_cleanup;
  decltype(&::curl_url_set) url_set;
  decltype(&::curl_url_get) url_get;
};

// Opened and set up (curl_global_init) once, by the first caller; throws std::runtime_error
// when the library cannot be opened or lacks an entry point.
const CurlLibrary& curl();

}  // namespace base
