#include "base/url.h"

#include <memory>

#include "base/curl_library.h"
#include "base/hex.h"
#include "base/http.h"

namespace base::url {
namespace {

struct UrlHandle {
  struct Cleanup {
    void operator()(CURLU* h) const { curl().url_cleanup(h); }
  };
  std::unique_ptr<CURLU, Cleanup> h{curl().url()};
};

// Parses without guessing a scheme and without touching the text's own encoding.
bool load(CURLU* h, std::string_view url) {
  std::string text(url);
  return curl().url_set(h, CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
}

std::string part(CURLU* h, CURLUPart which) {
  char* value = nullptr;
  if (curl().url_get(h, which, &value, 0) != CURLUE_OK || value == nullptr) return "";
  std::string out(value);
  curl().free(value);
  return out;
}

}  // namespace

std::optional<Parts> parse(std::string_view url) {
  UrlHandle u;
  if (!u.h || !load(u.h.get(), url)) return std::nullopt;
  Parts p;
  p.scheme = part(u.h.get(), CURLUPART_SCHEME);
  p.host = part(u.h.get(), CURLUPART_HOST);
  p.path = part(u.h.get(), CURLUPART_PATH);
  p.query = part(u.h.get(), CURLUPART_QUERY);
  p.port = part(u.h.get(), CURLUPART_PORT);
  p.user = part(u.h.get(), CURLUPART_USER);
  p.password = part(u.h.get(), CURLUPART_PASSWORD);
  return p;
}

std::optional<std::string> resolved(std::string_view base, std::string_view reference) {
  UrlHandle u;
  if (!u.h || !load(u.h.get(), base)) return std::nullopt;
  std::string text(reference);
  // Setting a URL on a handle that holds one resolves it against that one.
  if (curl().url_set(u.h.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  std::string out = part(u.h.get(), CURLUPART_URL);
  if (out.empty()) return std::nullopt;
  return out;
}

std::optional<std::string> with_query(
    std::string_view url, const std::vector<std::pair<std::string, std::string>>& pairs) {
  UrlHandle u;
  if (!u.h || !load(u.h.get(), url)) return std::nullopt;
  std::string query;
  for (const auto& [name, value] : pairs) {
    if (!query.empty()) query += '&';
    query += url_encode(name);
    query += '=';
    query += url_encode(value);
  }
  if (curl().url_set(u.h.get(), CURLUPART_QUERY, query.empty() ? nullptr : query.c_str(), 0) !=
      CURLUE_OK) {
    return std::nullopt;
  }
  std::string out = part(u.h.get(), CURLUPART_URL);
  if (out.empty()) return std::nullopt;
  return out;
}

std::string path_extension(std::string_view path) {
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  std::size_t slash = path.rfind('/');
  std::string_view last = slash == std::string_view::npos ? path : path.substr(slash + 1);
  std::size_t dot = last.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return "";
  return std::string(last.substr(dot + 1));
}

std::string percent_encoded(std::string_view text, std::string_view kept) {
  std::string out;
  for (unsigned char c : text) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
        kept.find(static_cast<char>(c)) != std::string_view::npos) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      append_hex(out, c, HexCase::upper);
    }
  }
  return out;
}

std::string file_url(std::string_view absolute_path) {
  return "file://" + percent_encoded(absolute_path, "-._~!$&'()*+,;=:@/");
}

std::string percent_decoded(std::string_view text) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int hi = 0, lo = 0;
    if (text[i] == '%' && i + 2 < text.size() && (hi = hex(text[i + 1])) >= 0 &&
        (lo = hex(text[i + 2])) >= 0) {
      out += static_cast<char>(hi * 16 + lo);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

}  // namespace base::url
