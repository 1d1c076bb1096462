#include "vimbry/tools/places/read_page.h"

#include <optional>

#include "base/peer_address.h"
#include "base/regex.h"
#include "base/text.h"
#include "base/url.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/places/page_text.h"
#include "vimbry/tools/places/web_search.h"
#include "vimbry/tools/text_part.h"
#include "vimbry/web.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

constexpr double pageTimeLimit = 15;
constexpr int redirectsFollowed = 5;

Shared<PageTransport> transport{PageTransport()};

struct PageArguments {
  std::string url;
  std::optional<long long> readFrom;  // "from": a member may not share the name of from()
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments",
        {fm::Schema::property("url", "The page's address, starting with https:// or http://", fm::Schema::string()),
         fm::Schema::property(
             "from", "Where in the page to read from, for a long page's next part: the number its last part gave",
             fm::Schema::integer(), true)}));
  }
  static PageArguments from(const fm::GeneratedContent& content) {
    return {content.text("url"), content.optionalInteger("from")};
  }
};

// A redirect's target, or the peer a connection reached, is not one to read.
struct Refused {};

base::HttpResponse responseTo(const base::HttpRequest& request) {
  PageTransport through = transport.get();
  return through ? through(request) : base::http_request(request);
}

// The page's body after at most five redirects, each of them followed here so its target is
// judged before anything is sent to it. Throws Refused, or the request's own failure.
std::string pageBody(const std::string& address) {
  base::HttpRequest request;
  request.url = address;
  request.timeout = pageTimeLimit;
  request.connect_timeout = pageTimeLimit;
  request.headers = {{"User-Agent", std::string(browserAgent)}};
  request.allowed_schemes = {"http", "https"};
  request.public_peers_only = true;
  request.max_body = answerRoom;
  for (int redirects = 0;; ++redirects) {
    fetched = true;
    base::HttpResponse response;
    try {
      response = responseTo(request);
    } catch (const base::HttpError& e) {
      if (e.kind == base::HttpError::Kind::Refused) throw Refused{};
      throw;
    }
    const std::string location = response.header("location");
    if (response.status / 100 != 3 || location.empty()) {
      if (response.status != 200) throw BadServerResponse(response.status);
      return std::move(response.body);
    }
    if (redirects == redirectsFollowed) throw std::runtime_error("More than 5 redirects from " + address);
    std::optional<std::string> target = base::url::resolved(request.url, location);
    if (!target || !allowed(*target)) throw Refused{};
    request.url = *target;
  }
}

class ReadPage final : public ToolOf<PageArguments> {
 public:
  std::string name() const override { return "readPage"; }
  std::string description() const override {
    return "Read a web page's text, given its address: one the user gave or a search found";
  }
  using ToolOf<PageArguments>::call;
  std::string call(const PageArguments& arguments) override {
    const std::string refusal = say("That address can't be read.", "אי אפשר לקרוא את הכתובת הזו.");
    std::string address = base::text::strip_chars(arguments.url, " \t");
    if (address.find("://") == std::string::npos) address = "https://" + address;
    if (!base::url::parse(address) || !allowed(address)) return refusal;
    doing("Reading the page…", "קורא את הדף…");
    bool refused = false;
    std::string said = told([&] {
      std::string body;
      try {
        body = pageBody(address);
      } catch (const Refused&) {
        refused = true;
        return std::string();
      }
      const std::string text = pageText(base::text::valid_utf8(body));
      if (text.empty()) return say("The page has no text.", "אין טקסט בדף.");
      return tools::textPart(text, arguments.readFrom);
    });
    return refused ? refusal : said;
  }
};

}  // namespace

bool allowed(std::string_view url) {
  static const base::Regex privateNetwork(R"re(^(127|10|169\.254|192\.168|172\.(1[6-9]|2\d|3[01]))\.)re");
  std::optional<base::url::Parts> parts = base::url::parse(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https")) return false;
  const std::string host = base::text::lower(parts->host);
  if (host.empty()) return false;
  for (std::string_view refused : {"localhost", "0.0.0.0", "::1", "[::1]"}) {
    if (host == refused) return false;
  }
  if (host.ends_with(".local") || host.find('.') == std::string::npos) return false;
  if (privateNetwork.contains(host)) return false;
  // A host written as an address is judged as the connection judges its peer, so the machine's
  // own addresses on its networks, multicast and broadcast are refused before anything is sent.
  const std::string numeric =
      host.starts_with('[') && host.ends_with(']') ? host.substr(1, host.size() - 2) : host;
  return !base::is_numeric_address(numeric) || !base::is_local_address(numeric);
}

void setPageTransport(PageTransport replacement) { transport.set(std::move(replacement)); }

std::shared_ptr<Tool> makeReadPage() { return std::make_shared<ReadPage>(); }

}  // namespace vimbry::places
