#include "vimbry/web.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <condition_variable>
#include <thread>

#include "base/files.h"
#include "base/regex.h"
#include "vimbry/test_home.h"
#include "vimbry/tool_text.h"

namespace vimbry {
namespace {

class Web : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    server.Get("/ok", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("agent=" + req.get_header_value("User-Agent") + " q=" +
                          req.get_param_value("q"),
                      "text/plain");
    });
    server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("not here", "text/plain");
    });
    server.Get("/moved", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("/ok");
    });
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex);
      released.wait(lock, [this] { return release; });
      res.set_content("late", "text/plain");
    });
    server.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(answerRoom + 1, 'h'), "text/html");
    });
    server.Get(R"(/pictures/(.*))", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("\x89PNG picture bytes", "image/png");
    });
    // One request a connection, so stopping never waits out a kept connection.
    server.set_keep_alive_max_count(1);
    port = server.bind_to_any_port("127.0.0.1");
    thread = std::thread([this] { server.listen_after_bind(); });
    // A stop that comes before the server runs would be lost.
    while (!server.is_running()) std::this_thread::yield();
  }
  void TearDown() override {
    {
      std::lock_guard lock(mutex);
      release = true;
    }
    released.notify_all();
    server.stop();
    thread.join();
    TestHome::TearDown();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  httplib::Server server;
  int port = 0;
  std::thread thread;
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
};

TEST_F(Web, GetSendsTheAgentAndReturnsTheBodyOf200) {
  EXPECT_EQ(get(url("/ok")), "agent=Orvessa q=");
  EXPECT_TRUE(fetched);
  EXPECT_EQ(get(url("/ok?q=old"), {{"q", "שלום & more"}}, "Other"), "agent=Other q=שלום & more");
}

TEST_F(Web, RequestCarriesTenSecondsAndReplacesTheQueryOnlyWithPairs) {
  auto request = getRequest("https://example.com/a?x=1#top");
  EXPECT_EQ(request.url, "https://example.com/a?x=1#top");  // as the text gives it
  EXPECT_EQ(request.method, "GET");
  EXPECT_EQ(request.timeout, 10);
  ASSERT_EQ(request.headers.size(), 1u);
  EXPECT_EQ(request.headers[0].first, "User-Agent");
  EXPECT_EQ(request.headers[0].second, "Orvessa");
  auto withPairs = getRequest("https://example.com/a?x=1", {{"q", "a b"}});
  EXPECT_EQ(withPairs.url.find("x=1"), std::string::npos);
  EXPECT_NE(withPairs.url.find("q=a"), std::string::npos);
}

TEST_F(Web, AnyOtherStatusFailsAsHttpStatusAndStillCountsAsFetched) {
  EXPECT_EQ(told([&] { return get(url("/missing")); }), "Failed: HTTP 404");
  EXPECT_TRUE(fetched);
}

TEST_F(Web, RedirectsAreFollowedWithinHttp) {
  EXPECT_EQ(get(url("/moved")), "agent=Orvessa q=");
}

TEST_F(Web, OtherSchemesAreRefusedDirectOrByRedirect) {
  for (const std::string& target : {url("/to-file"), std::string("file:///etc/passwd"),
                                    std::string("ftp://127.0.0.1/x")}) {
    fetched = false;
    EXPECT_THROW(get(target), base::HttpError) << target;
    EXPECT_TRUE(fetched);
  }
}

TEST_F(Web, TextThatIsNoUrlFailsWithoutFetching) {
  for (const char* text : {"not a url", "", "http://exa mple.com/"}) {
    EXPECT_THROW(get(text), InvalidUrl) << text;
    EXPECT_EQ(told([&] { return get(text); }).rfind("Failed: ", 0), 0u);
  }
  EXPECT_FALSE(fetched);
}

TEST_F(Web, TransportErrorsPassOnAsTheyAre) {
  base::HttpRequest request = getRequest(url("/slow"));
  request.timeout = 0.3;  // the real one is 10 seconds; the rule is the same
  try {
    load(request);
    FAIL() << "no time-out";
  } catch (const base::HttpError& e) {
    EXPECT_EQ(e.kind, base::HttpError::Kind::Timeout);
  }
  EXPECT_TRUE(fetched);
}

TEST_F(Web, AnAnswerPastItsRoomIsRefused) {
  try {
    get(url("/huge"));
    FAIL() << "read whole";
  } catch (const base::HttpError& e) {
    EXPECT_EQ(e.kind, base::HttpError::Kind::TooLarge);
    EXPECT_EQ(std::string(e.what()), "GET " + url("/huge") + " refused: its answer is larger than 16777216 bytes");
  }
  base::HttpRequest own = getRequest(url("/ok"));
  own.max_body = 4;  // a tool's own, tighter room holds
  EXPECT_THROW(load(own), base::HttpError);
}

TEST_F(Web, PictureIsSavedUnderANewNameWithTheUrlsExtension) {
  picture(url("/pictures/cat.png"));
  picture(url("/pictures/cat"));
  auto list = pictures.get();
  ASSERT_EQ(list.size(), 2u);
  base::Regex name(R"re(^file://(.*/kelbrin-[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\.(png)?)$)re");
  for (const auto& fileUrl : list) {
    auto m = name.match(fileUrl);
    ASSERT_TRUE(m) << fileUrl;
    std::filesystem::path file = m->group(1);
    EXPECT_EQ(file.parent_path(), root / "tmp");
    EXPECT_EQ(base::files::read(file), "\x89PNG picture bytes");
  }
  EXPECT_TRUE(list[0].ends_with(".png"));
  EXPECT_TRUE(list[1].ends_with("."));
}

TEST_F(Web, PictureThatCannotBeFetchedAddsNothing) {
  EXPECT_THROW(picture(url("/missing")), BadServerResponse);
  EXPECT_THROW(picture("no url"), InvalidUrl);
  EXPECT_TRUE(pictures.get().empty());
}

}  // namespace
}  // namespace vimbry
