#include "agent/cards.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

#include "agent/transport.h"
#include "base/digest.h"
#include "base/files.h"
#include "base/http.h"
#include "base/text.h"
#include "core/debug_log.h"

namespace agent {
namespace {

namespace fs = std::filesystem;
namespace text = base::text;

constexpr std::size_t CARDS_KEPT = 25;
constexpr std::size_t CARD_TITLE_ROOM = 120;
constexpr std::size_t SUBTITLE_ROOM = 240;
constexpr std::size_t HIGHLIGHT_ROOM = 40;
constexpr std::size_t BUTTON_ROOM = 30;
constexpr std::size_t BUTTONS_KEPT = 3;
constexpr std::size_t PICTURE_FETCHES = 8;  // at a time
constexpr double PICTURE_TIMEOUT = 8;
constexpr std::size_t PICTURE_ROOM = 5'000'000;

// A value as text: strings as they are, numbers in their shortest form; anything else none.
std::optional<std::string> scalar_text(const base::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_number()) return base::dump(value);
  return std::nullopt;
}

// White-space runs made one blank, trimmed, cut to `room` characters.
std::string one_line(const base::Json& value, std::size_t room) {
  static const base::Regex runs(R"(\s+)");
  std::optional<std::string> given = scalar_text(value);
  if (!given) return "";
  return text::slice(text::strip(runs.sub(text::valid_utf8(*given), " ")), 0,
                     static_cast<long>(room));
}

const base::Json& member(const base::Json& object, const char* key) {
  static const base::Json none;
  auto it = object.find(key);
  return it == object.end() ? none : *it;
}

// The whole value is "https://" followed by characters that are not blanks.
std::string https_or_empty(const base::Json& value) {
  static const base::Regex https(R"(https://\S+)");
  if (!value.is_string()) return "";
  const std::string given = value.get<std::string>();
  return https.fullmatch(given) ? given : "";
}

std::optional<Card> normalised(const base::Json& item) {
  if (!item.is_object()) return std::nullopt;
  Card card;
  card.title = one_line(member(item, "title"), CARD_TITLE_ROOM);
  if (card.title.empty()) return std::nullopt;
  card.subtitle = one_line(member(item, "subtitle"), SUBTITLE_ROOM);
  card.highlight = one_line(member(item, "highlight"), HIGHLIGHT_ROOM);
  card.image = https_or_empty(member(item, "image"));
  card.link = https_or_empty(member(item, "link"));
  const base::Json& buttons = member(item, "buttons");
  if (buttons.is_array()) {
    for (const base::Json& b : buttons) {
      std::string button = one_line(b, BUTTON_ROOM);
      if (!button.empty()) card.buttons.push_back(std::move(button));
      if (card.buttons.size() == BUTTONS_KEPT) break;
    }
  }
  return card;
}

std::mutex picture_transport_mu;
detail::PictureTransport picture_transport;

base::HttpResponse picture_response(const base::HttpRequest& request) {
  detail::PictureTransport through;
  {
    std::lock_guard lock(picture_transport_mu);
    through = picture_transport;
  }
  return through ? through(request) : base::http_request(request);
}

// The picture's bytes, or the reason it is left out.
struct Fetched {
  std::string bytes;
  std::string refused;  // why the answer is no picture; empty when it is one
};

Fetched fetch_picture(const std::string& url) {
  base::HttpRequest request;
  request.url = url;
  request.headers = {{"User-Agent", "Mozilla/5.0"}};
  request.timeout = PICTURE_TIMEOUT;
  request.connect_timeout = PICTURE_TIMEOUT;
  request.follow_redirects = true;
  request.allowed_schemes = {"https"};
  // A card's picture address is the model's or a tool's to write: it never reaches this
  // machine or its networks, the first connection or a redirect's.
  request.public_peers_only = true;
  request.ca_file = extra_ca_file();
  Fetched fetched;
  long status = 0;
  std::string type;
  request.on_head = [&](const base::HttpResponse& head) {
    status = head.status;
    type = head.header("content-type");
    return true;
  };
  // One byte past the room is enough to know the picture is too large.
  request.on_body = [&](std::string_view chunk) {
    if (status >= 400 || type.rfind("image/", 0) != 0) return false;
    fetched.bytes.append(chunk.substr(0, PICTURE_ROOM + 1 - fetched.bytes.size()));
    return fetched.bytes.size() <= PICTURE_ROOM;
  };
  try {
    base::HttpResponse response = picture_response(request);
    status = response.status;
    type = response.header("content-type");
  } catch (const base::HttpError& e) {
    if (e.kind != base::HttpError::Kind::Aborted) throw;
  }
  if (status >= 400) {
    fetched.refused = "HTTP Error " + std::to_string(status);
  } else if (type.rfind("image/", 0) != 0) {
    fetched.refused = "not a picture: " + (type.empty() ? std::string("no content type") : type);
  } else if (fetched.bytes.size() > PICTURE_ROOM) {
    fetched.refused = "more than " + std::to_string(PICTURE_ROOM) + " bytes";
  }
  return fetched;
}

// Writes a picture to a temporary of its own and renames it into place, so two cards with one
// URL never leave a torn picture. The cache is not synced to disk, which costs more than the
// fetch on a busy disk: a picture a crash left empty is fetched again.
void keep_picture(const fs::path& path, std::string_view bytes) {
  const fs::path temporary = base::files::create_exclusive(
      path.parent_path(), "." + path.filename().string() + ".", ".tmp", 0600);
  try {
    base::files::append(temporary, bytes, 0600);
    fs::rename(temporary, path);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
    throw;
  }
}

// Fills in the card's picture path, from the cache or from the web; a picture that cannot be
// had leaves the card without one.
void cache_picture(Card& card) {
  const std::string url = std::move(card.image);
  card.image.clear();
  if (url.empty()) return;
  const fs::path path = CARDS_DIR() / base::digest::sha1_hex(url);
  try {
    if (base::files::size_or_zero(path) == 0) {
      Fetched fetched = fetch_picture(url);
      if (!fetched.refused.empty()) {
        core::debug("card picture " + url + " left out: " + fetched.refused);
        return;
      }
      base::files::make_private_dir(CARDS_DIR());
      keep_picture(path, fetched.bytes);
    }
    card.image = path.string();
  } catch (const std::exception& e) {
    core::debug("card picture " + url + " left out: " + e.what());
  }
}

void cache_pictures(std::vector<Card>& cards) {
  const std::size_t workers = std::min(PICTURE_FETCHES, cards.size());
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  pool.reserve(workers);
  for (std::size_t w = 0; w < workers; ++w) {
    pool.emplace_back([&] {
      for (std::size_t i = next++; i < cards.size(); i = next++) cache_picture(cards[i]);
    });
  }
  for (std::thread& t : pool) t.join();
}

std::string without_blocks(const std::string& answer) { return _CARDS().sub(answer, ""); }

// The cards of one block's JSON text: its array's objects, as they stand.
std::vector<Card> block_cards(std::string_view json) {
  std::vector<Card> cards;
  std::optional<base::Json> parsed = base::try_parse_json(json);
  if (!parsed || !parsed->is_array()) return cards;
  for (const base::Json& element : *parsed) {
    if (element.is_object()) cards.push_back(Card::from_json(element));
  }
  return cards;
}

// The answer without a fence around it: "```json" (or a bare fence) before, "```" after.
std::string unfenced(const std::string& answer) {
  static const base::Regex leading(R"(^\s*```(?:json)?\s*)");
  static const base::Regex trailing(R"(\s*```\s*\z)");
  const std::string opened = leading.sub(answer, "", 1);
  return trailing.sub(opened, "", 1);
}

// "start_time" -> "Start time".
std::string label_of(const std::string& key) {
  std::string words = text::strip(text::replace_all(key, "_", " "));
  if (words.empty()) return words;
  return text::upper(text::slice(words, 0, 1)) + text::lower(text::slice(words, 1));
}

std::string value_text(const base::Json& value) {
  if (value.is_string()) return value.get<std::string>();
  if (value.is_boolean()) return value.get<bool>() ? "True" : "False";
  if (value.is_null()) return "None";
  return base::dump(value);
}

void walk(const base::Json& value, const std::string& label, std::vector<std::string>& lines) {
  if (value.is_object()) {
    for (const auto& [key, member_value] : value.items()) walk(member_value, label_of(key), lines);
  } else if (value.is_array()) {
    for (const base::Json& element : value) walk(element, label, lines);
  } else {
    lines.push_back(label.empty() ? value_text(value) : label + ": " + value_text(value));
  }
}

}  // namespace

base::Json Card::json() const {
  base::Json out = {{"title", title},   {"subtitle", subtitle}, {"highlight", highlight},
                    {"image", image},   {"link", link},         {"buttons", buttons}};
  if (rtl) out["rtl"] = *rtl;
  return out;
}

Card Card::from_json(const base::Json& object) {
  auto field = [&](const char* key) {
    const base::Json& value = member(object, key);
    return value.is_string() ? value.get<std::string>() : std::string();
  };
  Card card{field("title"), field("subtitle"), field("highlight"), field("image"), field("link"),
            {}, std::nullopt};
  const base::Json& buttons = member(object, "buttons");
  if (buttons.is_array()) {
    for (const base::Json& b : buttons) {
      if (b.is_string()) card.buttons.push_back(b.get<std::string>());
    }
  }
  if (const base::Json& rtl = member(object, "rtl"); rtl.is_boolean()) card.rtl = rtl.get<bool>();
  return card;
}

fs::path CARDS_DIR() { return base::files::home() / ".kelbrin_cards"; }

const base::Regex& _CARDS() {
  static const base::Regex pattern(R"(\s*```cards\n(.*?)\n```)", base::re::DOTALL);
  return pattern;
}

const base::Regex& _JSON_START() {
  static const base::Regex pattern(R"(\s*(```json|\{\s*"|\[\s*\{))");
  return pattern;
}

const base::Json& CARDS_TOOL() {
  static const base::Json tool = [] {
    auto text_property = [](const char* description) {
      return base::Json{{"type", "string"}, {"description", description}};
    };
    base::Json card = {
        {"type", "object"},
        {"required", {"title"}},
        {"additionalProperties", false},
        {"properties",
         {{"title", text_property("Its name: the hotel, the flight, the place, the event, the "
                                  "email's subject, the person, the day")},
          {"subtitle", text_property("A short line: dates and times, stops, area, rating, who "
                                     "it's from, where")},
          {"highlight", text_property("The number that matters, as found: €189, $96/night, "
                                      "24°C, 18 min, 3 unread, 10:30")},
          {"image", text_property("Its picture's https URL, as a tool gave it")},
          {"link", text_property("Its page's https URL, to book or read more, as a tool gave it")},
          {"buttons",
           {{"type", "array"},
            {"maxItems", 3},
            {"items", {{"type", "string"}}},
            {"description", "Up to 3 short follow ups, each sent back as the user's message "
                            "about this card when clicked: Details, Cheaper nearby, Directions, "
                            "Reply, Call"}}}}}};
    base::Json parameters = {
        {"type", "object"},
        {"required", {"items"}},
        {"additionalProperties", false},
        {"properties",
         {{"items",
           {{"type", "array"},
            {"maxItems", 8},
            {"description", "The cards, at most 8"},
            {"items", card}}}}}};
    return base::Json{
        {"name", "showCards"},
        {"description",
         "Show what a tool found that the user looks at or acts on as cards under your reply: "
         "options to pick from (hotels, flights, places), events, emails, messages, contacts, "
         "news, a forecast's days, routes, tasks. One card per item, the best or soonest "
         "first, each with its picture, key number and link when it has them; one card is fine "
         "for one such thing. Never for a plain fact, an explanation or writing: those are "
         "your reply. After the call, reply in a sentence or two without listing the cards "
         "again. Only what a tool found: never a made up picture, number or link."},
        {"parameters", parameters}};
  }();
  return tool;
}

std::vector<Card> show_cards(const base::Json& items) {
  std::vector<Card> cards;
  if (!items.is_array()) return cards;
  std::size_t taken = 0;
  for (const base::Json& item : items) {
    if (taken++ == CARDS_KEPT) break;
    if (std::optional<Card> card = normalised(item)) cards.push_back(std::move(*card));
  }
  cache_pictures(cards);
  return cards;
}

std::pair<std::string, std::vector<Card>> apple_cards(const std::string& answer) {
  static const base::Regex list_line(R"(^[ \t]*(?:[-*•]|\d+[.)])[ \t].*\n?)", base::re::MULTILINE);
  static const base::Regex many_breaks(R"(\n{3,})");
  std::optional<base::Match> block = _CARDS().search(answer);
  if (!block) return {answer, {}};
  std::vector<Card> cards;
  if (std::optional<base::Json> parsed = base::try_parse_json(block->group(1))) {
    cards = show_cards(*parsed);
  }
  const std::string bare = without_blocks(answer);
  std::string words = cards.empty() ? bare : list_line.sub(bare, "");
  words = text::strip(many_breaks.sub(words, "\n\n"));
  if (words.empty()) words = text::strip(bare);
  return {words, cards};
}

std::pair<std::string, std::vector<Card>> cards_in(const std::string& answer) {
  std::vector<Card> cards;
  for (const base::Match& block : _CARDS().find_all(answer)) {
    std::vector<Card> found = block_cards(block.group(1));
    cards.insert(cards.end(), found.begin(), found.end());
  }
  return {text::strip(without_blocks(answer)), cards};
}

std::string cards_text(const std::string& answer) {
  auto [words, cards] = cards_in(answer);
  std::vector<std::string> lines{words};
  for (const Card& card : cards) {
    std::string line = "- **" + card.title + "**";
    if (!card.subtitle.empty()) line += " · " + card.subtitle;
    if (!card.highlight.empty()) line += " · " + card.highlight;
    if (!card.link.empty()) line += " (" + card.link + ")";
    lines.push_back(std::move(line));
  }
  return text::strip(text::join(lines, "\n"));
}

std::string cards_block(const std::vector<Card>& cards) {
  base::Json array = base::Json::array();
  for (const Card& card : cards) array.push_back(card.json());
  return cards_block(array);
}

std::string cards_block(const base::Json& cards) {
  base::DumpOptions options;
  options.ensure_ascii = false;
  return "```cards\n" + base::dump(cards, options) + "\n```";
}

bool raw_json(const std::string& answer) {
  const std::string bare = unfenced(answer);
  const std::string opened = text::lstrip(bare);
  if (opened.empty() || (opened.front() != '{' && opened.front() != '[')) return false;
  if (base::try_parse_json(bare)) return true;
  return _JSON_START().match(bare).has_value();
}

std::string json_lines(const std::string& answer) {
  const std::string bare = unfenced(answer);
  std::optional<base::Json> parsed = base::try_parse_json(bare);
  if (!parsed) {
    std::string kept;
    for (char c : bare) {
      if (c != '{' && c != '}' && c != '[' && c != ']' && c != '"') kept += c;
    }
    return text::strip(kept);
  }
  std::vector<std::string> lines;
  walk(*parsed, "", lines);
  return text::join(lines, "\n");
}

namespace detail {

void set_picture_transport(PictureTransport transport) {
  std::lock_guard lock(picture_transport_mu);
  picture_transport = std::move(transport);
}

}  // namespace detail
}  // namespace agent
