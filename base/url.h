#pragma once
// URLs taken apart and put back together (libcurl's URL parser), for code that must check a
// URL from outside or give it a new query before fetching it.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base::url {

struct Parts {
  std::string scheme;  // lower-case, e.g. "https"
  std::string host;
  std::string path;    // as written (still percent-encoded); "/" when the URL has none
  std::string query;   // without the "?"; empty when there is none
  std::string port;    // as written; empty when the URL names none
  std::string user;    // credentials written into the URL; empty when there are none
  std::string password;
};

// An absolute URL with a scheme; nullopt when the text is no such URL (spaces, no scheme,
// a malformed host...).
std::optional<Parts> parse(std::string_view url);

// The reference (a redirect's Location: absolute, or relative to the page) as an absolute URL
// against the base; nullopt when either does not parse.
std::optional<std::string> resolved(std::string_view base, std::string_view reference);

// The URL with its query replaced by the pairs, each name and value percent-encoded;
// nullopt when the URL does not parse.
std::optional<std::string> with_query(std::string_view url,
                                      const std::vector<std::pair<std::string, std::string>>& pairs);

// The extension of the path's last segment ("png" for "/a/b.png", "" for "/a/b" or "/").
std::string path_extension(std::string_view path);

// The text with every byte percent-encoded but ASCII letters, digits and the kept characters.
std::string percent_encoded(std::string_view text, std::string_view kept);

// Every "%XY" of two hex digits as the byte it stands for; anything else, a lone "%" included,
// as written (the reading of a URL's path for display, not for fetching).
std::string percent_decoded(std::string_view text);

// "file://" and the absolute path, percent-encoded outside the characters a path keeps.
std::string file_url(std::string_view absolute_path);

}  // namespace base::url
