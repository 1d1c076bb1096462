#include "agent/cards.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <mutex>
#include <string>

#include "agent/transport.h"
#include "base/digest.h"
#include "base/files.h"
#include "core/debug_log.h"
#include "testing/fake_vendor.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

using base::Json;
using testing::FakeVendor;
using testing::VendorReply;

// ---- Normalising (no pictures asked, so nothing goes to the network)

TEST(ShowCards, KeepsAtMostTwentyFiveOfThirtyItems) {
  Json items = Json::array();
  for (int i = 0; i < 30; ++i) items.push_back({{"title", "Hotel " + std::to_string(i)}});
  std::vector<Card> cards = show_cards(items);
  ASSERT_EQ(cards.size(), 25u);
  EXPECT_EQ(cards.front().title, "Hotel 0");
  EXPECT_EQ(cards.back().title, "Hotel 24");
}

TEST(ShowCards, OnlyTheFirstTwentyFiveItemsAreLookedAt) {
  Json items = Json::array();
  for (int i = 0; i < 25; ++i) items.push_back({{"title", " "}});
  items.push_back({{"title", "Late"}});
  EXPECT_TRUE(show_cards(items).empty());
}

struct NormaliseCase {
  const char* name;
  Json item;
  std::optional<Card> card;  // none: the item gives no card
};

class Normalise : public ::testing::TestWithParam<NormaliseCase> {};

TEST_P(Normalise, Item) {
  std::vector<Card> cards = show_cards(Json::array({GetParam().item}));
  if (!GetParam().card) {
    EXPECT_TRUE(cards.empty());
    return;
  }
  ASSERT_EQ(cards.size(), 1u);
  EXPECT_EQ(cards[0].json(), GetParam().card->json());
}

Card titled(std::string title) {
  Card card;
  card.title = std::move(title);
  return card;
}

Card with(Card card, void (*change)(Card&)) {
  change(card);
  return card;
}

INSTANTIATE_TEST_SUITE_P(
    ShowCards, Normalise,
    ::testing::Values(
        NormaliseCase{"NoTitle", {{"subtitle", "Somewhere"}}, std::nullopt},
        NormaliseCase{"BlankTitle", {{"title", " \n\t "}}, std::nullopt},
        NormaliseCase{"TitleNotText", {{"title", Json::array({"a"})}}, std::nullopt},
        NormaliseCase{"NotAnObject", Json("Cafe Noa"), std::nullopt},
        NormaliseCase{"LineBreaksAndDoubleBlanks",
                      {{"title", "  Cafe\n\nNoa  Tel   Aviv "}},
                      titled("Cafe Noa Tel Aviv")},
        NormaliseCase{"PlainWebImageAndLink",
                      {{"title", "Cafe"},
                       {"image", "http://example.com/a.png"},
                       {"link", "http://example.com"}},
                      titled("Cafe")},
        NormaliseCase{"LinkWithABlank",
                      {{"title", "Cafe"}, {"link", "https://example.com/a b"}},
                      titled("Cafe")},
        NormaliseCase{"HttpsLinkKept",
                      {{"title", "Cafe"}, {"link", "https://example.com/menu?x=1"}},
                      with(titled("Cafe"),
                           [](Card& c) { c.link = "https://example.com/menu?x=1"; })},
        NormaliseCase{"FiveButtonsOneBlank",
                      {{"title", "Cafe"},
                       {"buttons", {"Details", "  ", "Directions", "Call", "Reply"}}},
                      with(titled("Cafe"),
                           [](Card& c) { c.buttons = {"Details", "Directions", "Call"}; })},
        NormaliseCase{"ButtonsNotAList",
                      {{"title", "Cafe"}, {"buttons", "Details"}},
                      titled("Cafe")},
        NormaliseCase{"LimitsInCharacters",
                      {{"title", std::string(130, 'x')},
                       {"subtitle", std::string(250, 'y')},
                       {"highlight", "₪" + std::string(45, '9')},
                       {"buttons", {"לפרטים נוספים על המלון הזה עכשיו"}}},
                      with(titled(std::string(120, 'x')),
                           [](Card& c) {
                             c.subtitle = std::string(240, 'y');
                             c.highlight = "₪" + std::string(39, '9');
                             c.buttons = {"לפרטים נוספים על המלון הזה עכש"};
                           })},
        NormaliseCase{"NumberHighlight",
                      {{"title", "Tel Aviv"}, {"highlight", 24}},
                      with(titled("Tel Aviv"), [](Card& c) { c.highlight = "24"; })}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowCards, AnythingButAListGivesNoCards) {
  for (const Json& items : {Json("cards"), Json{{"title", "x"}}, Json(3), Json()}) {
    EXPECT_TRUE(show_cards(items).empty()) << items;
  }
}

TEST(Card, KeysInOrderAndRtlOnlyWhenSet) {
  Card card = titled("Cafe");
  EXPECT_EQ(base::dump(card.json()),
            R"({"title": "Cafe", "subtitle": "", "highlight": "", "image": "", "link": "", )"
            R"("buttons": []})");
  card.rtl = true;
  EXPECT_EQ(card.json().back(), true);
}

// ---- Reading answers

TEST(CardsIn, BlocksAnywhereAreTakenOutAndReadInOrder) {
  Card noa = titled("Cafe Noa");
  noa.rtl = false;
  Card hebrew = titled("קפה נואה");
  hebrew.rtl = true;
  const std::string answer = "Two places.\n\n" + cards_block({noa}) + "\nAnd one more:  \n" +
                             cards_block({hebrew}) + "\n\n![map](/tmp/map.png)";
  EXPECT_NE(cards_block({hebrew}).find("קפה נואה"), std::string::npos);  // not escaped
  auto [words, cards] = cards_in(answer);
  EXPECT_EQ(words, "Two places.\nAnd one more:\n\n![map](/tmp/map.png)");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[0], noa);
  EXPECT_EQ(cards[1], hebrew);
}

TEST(CardsIn, MalformedBlocksShowNothingAndLeaveNoJson) {
  for (const std::string block : {"```cards\n[{\"title\": \"Cut\n```", "```cards\n{\"title\": \"x\"}\n```",
                                   "```cards\n[1, \"two\", {\"title\": \"Only\"}]\n```"}) {
    auto [words, cards] = cards_in("Found it.\n\n" + block);
    EXPECT_EQ(words, "Found it.");
    EXPECT_LE(cards.size(), 1u);
    if (!cards.empty()) {
      EXPECT_EQ(cards[0].title, "Only");
    }
  }
}

TEST(CardsText, CardsBecomeBulletLines) {
  Card noa = titled("Cafe Noa");
  noa.subtitle = "Dizengoff 100";
  noa.highlight = "4.6";
  Card hotel = titled("Hotel Dan");
  hotel.link = "https://dan.example/book";
  EXPECT_EQ(cards_text("Here:\n\n" + cards_block({noa, hotel})),
            "Here:\n- **Cafe Noa** · Dizengoff 100 · 4.6\n- **Hotel Dan** (https://dan.example/book)");
}

TEST(CardsText, AnAnswerWithoutCardsIsTrimmed) {
  EXPECT_EQ(cards_text("\n  Just words.  \n"), "Just words.");
}

TEST(AppleCards, ListLinesTheCardsRepeatAreDropped) {
  const std::string answer =
      "I found two cafes:\n1. Cafe Noa\n2) Cafe Xoho\n- spare\n• dot\n\n\n\nEnjoy!\n"
      "```cards\n[{\"title\": \"Cafe Noa\"}, {\"title\": \"Cafe Xoho\"}]\n```";
  auto [words, cards] = apple_cards(answer);
  EXPECT_EQ(words, "I found two cafes:\n\nEnjoy!");
  ASSERT_EQ(cards.size(), 2u);
  EXPECT_EQ(cards[1].title, "Cafe Xoho");
}

TEST(AppleCards, ABlockThatDoesNotParseKeepsTheWords) {
  const std::string answer = "Cafes:\n1. Cafe Noa\n```cards\n[{\"title\": \n```";
  auto [words, cards] = apple_cards(answer);
  EXPECT_EQ(words, "Cafes:\n1. Cafe Noa");
  EXPECT_TRUE(cards.empty());
}

TEST(AppleCards, OnlyAListLeavesTheWordsAsTheyWere) {
  auto [words, cards] = apple_cards("1. Cafe Noa\n```cards\n[{\"title\": \"Cafe Noa\"}]\n```");
  EXPECT_EQ(words, "1. Cafe Noa");
  EXPECT_EQ(cards.size(), 1u);
}

TEST(AppleCards, WithoutABlockTheAnswerIsUnchanged) {
  auto [words, cards] = apple_cards("  1. one\n");
  EXPECT_EQ(words, "  1. one\n");
  EXPECT_TRUE(cards.empty());
}

// ---- JSON answers

TEST(RawJson, TellsDataFromWords) {
  const struct {
    const char* answer;
    bool json;
  } cases[] = {
      {"```json\n{\"a\": 1}\n```", true},
      {"{\"name\": \"Dana\", \"city\": \"Haifa\", \"ph", true},  // cut after its second key
      {"[{\"a\": 1}, {\"b\"", true},
      {"  [1, 2, 3", false},  // a list of numbers cut off
      {"[1, 2, 3]", true},
      {"The set {a, b} has two members.", false},
      {"Use {\"a\": 1} as input.", false},
      {"```\n[\"x\"]\n```", true},
      {"", false},
      {"{not json", false},
  };
  for (const auto& c : cases) EXPECT_EQ(raw_json(c.answer), c.json) << c.answer;
}

TEST(JsonLines, ValuesBecomeLabelledLines) {
  const struct {
    const char* answer;
    const char* lines;
  } cases[] = {
      {R"({"first_name": "Dana", "tags": ["a", "b"]})", "First name: Dana\nTags: a\nTags: b"},
      {"```json\n{\"START_time\": 9.5, \"ok\": true, \"gone\": null, \"n\": 2.0}\n```",
       "Start time: 9.5\nOk: True\nGone: None\nN: 2.0"},
      {R"(["x", {"_a_": [1, {"b": false}]}])", "x\nA: 1\nB: False"},
      {R"({"a": {"b": 1, "c": 2}})", "B: 1\nC: 2"},
      {R"({"name": "Dana", "ci)", "name: Dana, ci"},
  };
  for (const auto& c : cases) EXPECT_EQ(json_lines(c.answer), c.lines) << c.answer;
}

TEST(CardsTool, SchemaAsTheCatalogueOffersIt) {
  const Json& tool = CARDS_TOOL();
  EXPECT_EQ(tool["name"], "showCards");
  const Json& parameters = tool["parameters"];
  EXPECT_EQ(base::dump(Json::array({parameters["required"], parameters["additionalProperties"]})),
            R"([["items"], false])");
  const Json& items = parameters["properties"]["items"];
  EXPECT_EQ(items["maxItems"], 8);
  EXPECT_EQ(items["description"], "The cards, at most 8");
  EXPECT_EQ(items["items"]["required"], Json::array({"title"}));
  EXPECT_EQ(items["items"]["additionalProperties"], false);
  std::vector<std::string> keys;
  for (const auto& [key, value] : items["items"]["properties"].items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"title", "subtitle", "highlight", "image", "link",
                                             "buttons"}));
  EXPECT_EQ(items["items"]["properties"]["buttons"]["maxItems"], 3);
  EXPECT_EQ(items["items"]["properties"]["highlight"]["description"],
            "The number that matters, as found: €189, $96/night, 24°C, 18 min, 3 unread, 10:30");
}

// ---- The picture cache, against a server over TLS

class CardPictures : public testing::TempHomeTest {
 protected:
  void SetUp() override {
    set_extra_ca_file(server.ca_file());
    // The loopback server stands for the web: each request is noted as it was marked, then let
    // through to it.
    detail::set_picture_transport([this](const base::HttpRequest& request) {
      {
        std::lock_guard lock(marks_mu);
        guarded.push_back(request.public_peers_only);
      }
      base::HttpRequest local = request;
      local.public_peers_only = false;
      return base::http_request(local);
    });
    server.answer_rest([](const testing::VendorRequest& request) {
      VendorReply reply;
      reply.content_type = "image/png";
      if (request.path == "/big.png") reply.body = std::string(5'000'001, 'p');
      else if (request.path == "/limit.png") reply.body = std::string(5'000'000, 'p');
      else if (request.path == "/page.png") reply.content_type = "text/html";
      else if (request.path == "/gone.png") reply.status = 404;
      if (reply.body.empty()) reply.body = "PNG:" + request.path;
      return reply;
    });
  }
  void TearDown() override {
    detail::set_picture_transport({});
    set_extra_ca_file("");
    for (bool marked : guarded) EXPECT_TRUE(marked) << "every picture request refuses a local peer";
  }

  Card shown(const std::string& image) {
    std::vector<Card> cards = show_cards(Json::array({{{"title", "T"}, {"image", image}}}));
    return cards.at(0);
  }
  int asked(const std::string& path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }

  FakeVendor server{FakeVendor::Scheme::Https};
  std::mutex marks_mu;
  std::vector<bool> guarded;
};

TEST_F(CardPictures, APictureIsFetchedOnceAndKeptUnderTheHashOfItsUrl) {
  const std::string url = server.url("/cafe.png");
  Card first = shown(url);
  const std::filesystem::path path = CARDS_DIR() / base::digest::sha1_hex(url);
  EXPECT_EQ(first.image, path.string());
  EXPECT_EQ(base::files::read(path), "PNG:/cafe.png");
  EXPECT_EQ(base::files::mode_of(CARDS_DIR()).value_or(0), 0700u);
  EXPECT_EQ(server.last().header("user-agent"), "Mozilla/5.0");

  Card again = shown(url);
  EXPECT_EQ(again.image, path.string());
  EXPECT_EQ(asked("/cafe.png"), 1);

  // A picture a crash left empty is fetched again.
  base::files::write_atomic(path, "", 0600);
  EXPECT_EQ(shown(url).image, path.string());
  EXPECT_EQ(asked("/cafe.png"), 2);
  EXPECT_EQ(base::files::read(path), "PNG:/cafe.png");
}

TEST_F(CardPictures, WhatIsNoPictureCostsTheCardItsPictureOnly) {
  const bool was_on = core::debug_on();
  core::set_debug(true);
  for (const std::string path : {"/big.png", "/page.png", "/gone.png"}) {
    Card card = shown(server.url(path));
    EXPECT_EQ(card.title, "T") << path;
    EXPECT_EQ(card.image, "") << path;
    EXPECT_FALSE(base::files::exists(CARDS_DIR() / base::digest::sha1_hex(server.url(path))));
  }
  core::set_debug(was_on);
  const std::string log = base::files::read(core::DEBUG_PATH()).value_or("");
  EXPECT_NE(log.find("card picture " + server.url("/big.png") + " left out: more than 5000000 bytes"),
            std::string::npos);
  EXPECT_NE(log.find("card picture " + server.url("/page.png") + " left out: not a picture: text/html"),
            std::string::npos);
  EXPECT_EQ(shown(server.url("/limit.png")).image,
            (CARDS_DIR() / base::digest::sha1_hex(server.url("/limit.png"))).string());
}

TEST_F(CardPictures, APlainWebAddressIsNeverAsked) {
  const std::string plain = "http://127.0.0.1:" + std::to_string(server.port()) + "/cafe.png";
  EXPECT_EQ(shown(plain).image, "");
  EXPECT_TRUE(server.requests().empty());
}

// On the real client: a picture on this machine, by its address or its name, is never asked
// for, and the card goes without it.
TEST_F(CardPictures, APictureOnThisMachineIsNeverAsked) {
  detail::set_picture_transport({});
  const bool was_on = core::debug_on();
  core::set_debug(true);
  const std::string local = server.url("/cafe.png");
  const std::string named = "https://localhost:" + std::to_string(server.port()) + "/cafe.png";
  for (const std::string& url : {local, named}) EXPECT_EQ(shown(url).image, "") << url;
  core::set_debug(was_on);
  EXPECT_TRUE(server.requests().empty());
  EXPECT_FALSE(base::files::exists(CARDS_DIR() / base::digest::sha1_hex(local)));
  const std::string log = base::files::read(core::DEBUG_PATH()).value_or("");
  EXPECT_NE(log.find("card picture " + local + " left out: GET " + local + " refused: it reaches the local address"),
            std::string::npos)
      << log;
}

TEST_F(CardPictures, ManyCardsAndOneUrlTwiceAllGetTheirPictures) {
  Json items = Json::array();
  for (int i = 0; i < 12; ++i) {
    items.push_back({{"title", "T" + std::to_string(i)},
                     {"image", server.url("/p" + std::to_string(i % 11) + ".png")}});
  }
  std::vector<Card> cards = show_cards(items);
  ASSERT_EQ(cards.size(), 12u);
  for (std::size_t i = 0; i < cards.size(); ++i) {
    EXPECT_EQ(base::files::read(cards[i].image), "PNG:/p" + std::to_string(i % 11) + ".png");
  }
  EXPECT_EQ(cards[0].image, cards[11].image);
  // Only the pictures are left in the cache: no temporary stays behind.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(CARDS_DIR()),
                          std::filesystem::directory_iterator()),
            11);
}

}  // namespace
}  // namespace agent
