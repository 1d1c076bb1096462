#include "vimbry/tools/places/web_search.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

#include "base/regex.h"
#include "base/text.h"
#include "vimbry/conversation.h"
#include "vimbry/state.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/web.h"

namespace vimbry::places {

std::atomic<double> tavilyTimeLimit{15};

namespace {

namespace fm = platform::fm;

constexpr std::size_t resultsShown = 5;
constexpr std::size_t contentShown = 300;
constexpr std::size_t openingShown = 1500;
constexpr std::string_view resultLink = R"(class="result__a")";

constexpr std::array<std::pair<std::string_view, std::string_view>, 7> entities{{
    {"&#x27;", "'"},
    {"&#39;", "'"},
    {"&quot;", "\""},
    {"&lt;", "<"},
    {"&gt;", ">"},
    {"&nbsp;", " "},
    {"&amp;", "&"},
}};

std::string block(std::string_view title, std::string_view address, std::string_view about) {
  return std::string(title) + "\n" + std::string(address) + "\n" + std::string(about);
}

// Spaces, tabs and line breaks, the white space the results' texts are trimmed of.
std::string trimmed(std::string_view text) { return base::text::strip_chars(text, " \t\n\r"); }

struct QueryArguments {
  std::string query;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("query", "A search engine query", fm::Schema::string())}));
  }
  static QueryArguments from(const fm::GeneratedContent& content) { return {content.text("query")}; }
};

class SearchWebTool final : public ToolOf<QueryArguments> {
 public:
  std::string name() const override { return "searchWeb"; }
  std::string description() const override {
    return "Search the internet for current information: news, prices, people, events";
  }
  using ToolOf<QueryArguments>::call;
  std::string call(const QueryArguments& arguments) override { return SearchWeb::call(arguments.query); }
};

struct TopicArguments {
  std::string topic;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(
        fm::Schema::object("Arguments", {fm::Schema::property("topic", "The topic", fm::Schema::string())}));
  }
  static TopicArguments from(const fm::GeneratedContent& content) { return {content.text("topic")}; }
};

class WikipediaTool final : public ToolOf<TopicArguments> {
 public:
  std::string name() const override { return "readWikipedia"; }
  std::string description() const override { return "Read the opening of a topic's Wikipedia article"; }
  using ToolOf<TopicArguments>::call;
  std::string call(const TopicArguments& arguments) override {
    doing("Reading Wikipedia…", "קורא בוויקיפדיה…");
    return told([&] {
      const std::string language = inHebrew || hebrew(arguments.topic) ? "he" : "en";
      const std::optional<base::Json> answer = json(get(tools::wikipediaEndpoint(language) + "/w/api.php",
                                                        {{"action", "query"},
                                                         {"generator", "search"},
                                                         {"gsrsearch", arguments.topic},
                                                         {"gsrlimit", "1"},
                                                         {"prop", "extracts|pageimages"},
                                                         {"exintro", "1"},
                                                         {"explaintext", "1"},
                                                         {"pithumbsize", "640"},
                                                         {"format", "json"}}));
      const base::Json* page = firstQueryPage(answer);
      if (!page) return std::string("No article.");
      auto thumbnail = page->find("thumbnail");
      const std::string source =
          thumbnail != page->end() && thumbnail->is_object() ? text(*thumbnail, "source") : "";
      std::string said = text(*page, "title") + "\n" + base::text::grapheme_prefix(text(*page, "extract"), openingShown);
      if (source.empty()) return said;
      try {
        picture(source);
      } catch (const std::exception&) {
        return said;  // the article stands without its picture
      }
      return said + say("\n(Its photo is shown to the user under your reply.)", "\n(התמונה שלו מוצגת למשתמש מתחת לתשובה.)");
    });
  }
};

}  // namespace

const base::Json* firstQueryPage(const std::optional<base::Json>& answer) {
  if (!answer || !answer->is_object()) return nullptr;
  auto query = answer->find("query");
  if (query == answer->end() || !query->is_object()) return nullptr;
  auto pages = query->find("pages");
  if (pages == query->end() || !pages->is_object() || pages->empty()) return nullptr;
  const base::Json& page = pages->begin().value();
  return page.is_object() ? &page : nullptr;
}

std::string entitiesDecoded(std::string_view text) {
  std::string decoded(text);
  for (const auto& [entity, character] : entities) decoded = base::text::replace_all(decoded, entity, character);
  return decoded;
}

std::string SearchWeb::call(const std::string& query) {
  doing("Searching the web…", "מחפש באינטרנט…");
  const char* key = std::getenv("TAVILY_API_KEY");
  if (key != nullptr && *key != '\0') {
    try {
      return tavily(query, key);
    } catch (const std::exception&) {
      // whatever went wrong, the free search answers instead
    }
  }
  return told([&] { return duckDuckGo(query); });
}

std::string SearchWeb::tavily(const std::string& query, const std::string& key) {
  base::HttpRequest request;
  request.method = "POST";
  request.url = tools::endpoint(tools::Endpoint::tavily) + "/search";
  request.timeout = tavilyTimeLimit;
  request.connect_timeout = tavilyTimeLimit;
  // The key travels in this header only: no error, log or result ever holds it.
  request.headers = {{"Authorization", "Bearer " + key}, {"Content-Type", "application/json"}};
  request.body = base::dump(base::Json{{"query", query}, {"max_results", 5}, {"include_answer", true}},
                            {.compact = true, .ensure_ascii = false});
  std::optional<base::Json> answer = json(load(std::move(request)));
  if (!answer || !answer->is_object()) answer = base::Json::object();
  std::vector<std::string> blocks;
  const std::string summary = text(*answer, "answer");
  if (!summary.empty()) blocks.push_back(summary);
  auto results = answer->find("results");
  if (results != answer->end() && results->is_array() &&
      std::all_of(results->begin(), results->end(), [](const base::Json& r) { return r.is_object(); })) {
    for (const base::Json& result : *results) {
      blocks.push_back(block(text(result, "title"), text(result, "url"),
                             base::text::grapheme_prefix(text(result, "content"), contentShown)));
    }
  }
  return base::text::join(blocks, "\n\n");
}

std::string SearchWeb::duckDuckGo(const std::string& query) {
  const std::string page = base::text::valid_utf8(get(tools::endpoint(tools::Endpoint::duckDuckGo) + "/html/",
                                                      {{"q", query}, {"kl", inHebrew ? "il-he" : "wt-wt"}},
                                                      browserAgent));
  return results(page);
}

std::string SearchWeb::results(std::string_view page) {
  std::vector<std::string> pieces = base::text::split(page, resultLink);
  if (pieces.size() < 2) return "No results.";
  std::vector<std::string> blocks;
  for (std::size_t i = 1; i < pieces.size() && blocks.size() < resultsShown; ++i) {
    const std::string& piece = pieces[i];
    blocks.push_back(block(plain(matched(R"re(>(.*?)</a>)re", piece)), matched(R"re(href="([^"]*)")re", piece),
                           plain(matched(R"re(class="result__snippet"[^>]*>(.*?)</a>)re", piece))));
  }
  return base::text::join(blocks, "\n\n");
}

std::string SearchWeb::matched(std::string_view pattern, std::string_view text) {
  try {
    const base::Regex expression(pattern, base::re::DOTALL);
    auto found = expression.search(text);
    if (!found || found->groups() < 1) return "";
    return found->group(1);
  } catch (const base::RegexError&) {
    return "";
  }
}

std::string SearchWeb::plain(std::string_view html) {
  static const base::Regex tag(R"re(<[^>]+>)re");
  return trimmed(entitiesDecoded(tag.sub(html, "")));
}

std::shared_ptr<Tool> makeSearchWeb() { return std::make_shared<SearchWebTool>(); }
std::shared_ptr<Tool> makeWikipedia() { return std::make_shared<WikipediaTool>(); }

}  // namespace vimbry::places
