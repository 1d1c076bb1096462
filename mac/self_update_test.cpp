// Self-update against a loopback TLS server trusted through the tests' own authority: the
// manifest's reading, the check's outcomes for a check asked for and an automatic one, the list
// of what is new, and the install with the disk-image and signature stand-ins run for real.
#include "mac/self_update.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "base/files.h"
#include "base/log.h"
#include "base/process.h"
#include "core/settings.h"
#include "mac/dispatch.h"
#include "mac/test_desktop.h"
#include "platform/desktop/run_loop.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/alert.h"
#include "platform/kit/text_view.h"
#include "platform/security/code_signature.h"
#include "platform/system/bundle.h"
#include "platform/system/file_manager.h"
#include "platform/system/sim_dir.h"
#include "platform/system/system_programs.h"
#include "testing/eventually.h"
#include "testing/fake_vendor.h"

namespace mac {
namespace {

namespace fs = std::filesystem;
namespace fm = platform::file_manager;
using ::testing::VendorReply;
using ::testing::VendorRequest;

constexpr const char* TEAM = "ABCDE12345";
platform::BundleSignature signed_by(const std::string& team) {
  platform::BundleSignature signature;
  signature.team = team;
  return signature;
}
platform::BundleSignature ad_hoc() {
  platform::BundleSignature signature;
  signature.ad_hoc = true;
  return signature;
}
platform::BundleSignature broken(const std::string& team) {
  platform::BundleSignature signature = signed_by(team);
  signature.valid = false;
  return signature;
}

// Above the largest process id Linux hands out.
constexpr pid_t NO_SUCH_PROCESS = 1 << 22;

// The server's answer for each path; an unscripted path answers 404.
class UpdateServer {
 public:
  UpdateServer() {
    server.answer_rest([this](const VendorRequest& request) {
      std::lock_guard lock(mu);
      auto it = answers.find(request.path);
      return it == answers.end() ? VendorReply::error(404) : it->second;
    });
  }
  void answer(const std::string& path, VendorReply reply) {
    std::lock_guard lock(mu);
    answers[path] = std::move(reply);
  }
  void manifest(const base::Json& body) { answer("/version.json", VendorReply::json(body)); }
  std::string url(const std::string& path) const { return server.url(path); }
  UpdateSource source() const {
    UpdateSource s;
    s.manifest_url = server.url("/version.json");
    s.ca_file = server.ca_file();
    return s;
  }
  int requests_for(const std::string& path) const {
    int n = 0;
    for (const auto& r : server.requests()) n += r.path == path;
    return n;
  }

  std::mutex mu;
  std::map<std::string, VendorReply> answers;
  // Last, so that it stops, and its request threads with it, before the answers they read go.
  ::testing::FakeVendor server{::testing::FakeVendor::Scheme::Https};
};

class SelfUpdateTest : public testing::DesktopTest {
 protected:
  void SetUp() override {
    DesktopTest::SetUp();
    platform::sim::reset_alerts();
    const char* tmp = std::getenv("TMPDIR");
    if (tmp) old_tmpdir = tmp;
    fs::create_directories(home / "tmp");
    ::setenv("TMPDIR", (home / "tmp").c_str(), 1);
    base::log::set_sink([this](std::string_view line) {
      std::lock_guard lock(log_mu);
      log.emplace_back(line);
    });
    core::drop_caches();
    start_main_thread();
  }
  void TearDown() override {
    for (pid_t p : started_scripts) ::kill(p, SIGKILL);
    DesktopTest::TearDown();
    base::log::set_sink(nullptr);
    platform::sim::set_main_bundle_executable_path(std::nullopt);
    if (old_tmpdir)
      ::setenv("TMPDIR", old_tmpdir->c_str(), 1);
    else
      ::unsetenv("TMPDIR");
    core::drop_caches();
  }

  bool logged(const std::string& text) {
    std::lock_guard lock(log_mu);
    for (const auto& line : log)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> log_lines() {
    std::lock_guard lock(log_mu);
    return log;
  }

  // The alerts shown once `n` of them have come.
  std::vector<platform::Alert> alerts(std::size_t n) {
    EXPECT_TRUE(::testing::eventually([&] { return platform::sim::shown_alerts().size() >= n; }))
        << "waiting for " << n << " alerts";
    return platform::sim::shown_alerts();
  }
  // Everything queued on the main thread so far has run, with any alert it showed answered
  // and what followed the answer done: the call waits out the alert's modal-panel mode.
  void settle() {
    base::Event done;
    platform::main_run_loop().perform([&] { done.set(); }, platform::DefaultRunLoopMode);
    ASSERT_TRUE(done.wait(10));
  }

  // A bundle at a macOS path whose executable notes each start in ~/started, with a mark that
  // tells one copy from another, signed as asked (none: unsigned).
  void make_bundle(const fs::path& local, const std::string& mark,
                   std::optional<platform::BundleSignature> signature) {
    const fs::path executable = local / "Contents" / "MacOS" / local.stem();
    fs::create_directories(executable.parent_path());
    base::files::write_atomic(executable,
                              "#!/bin/sh\necho \"$0 $*\" >> '" + (home / "started").string() +
                                  "'\n",
                              0755);
    base::files::write_atomic(local / "Contents" / "mark", mark);
    if (signature) platform::sim::sign_bundle(local, *signature);
  }
  std::string mark_of(const std::string& bundle) {
    return base::files::read(fm::local_path(bundle) / "Contents" / "mark").value_or("(none)");
  }
  void run_from(const std::string& bundle) {
    platform::sim::set_main_bundle_executable_path(bundle + "/Contents/MacOS/" +
                                                   fs::path(bundle).stem().string());
  }
  // A disk image (the simulated Mac's: a tar archive) holding one application.
  std::string image_with(const std::string& app, std::optional<platform::BundleSignature> sig,
                         const std::string& mark = "new") {
    const fs::path volume = home / ("volume-" + std::to_string(++images));
    make_bundle(volume / app, mark, sig);
    const fs::path image = home / ("image-" + std::to_string(images) + ".dmg");
    base::ProcessOptions tar;
    tar.argv = {"tar", "-cf", image.string(), "-C", volume.string(), "."};
    EXPECT_TRUE(base::run_process(tar).ok());
    return base::files::read(image).value_or("");
  }
  static VendorReply bytes(std::string body) {
    VendorReply reply;
    reply.content_type = "application/octet-stream";
    reply.body = std::move(body);
    return reply;
  }
  // The work folders left in the temporary folder.
  std::vector<std::string> work_folders() {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(home / "tmp"))
      if (entry.path().filename().string().starts_with("Orvessa-update-"))
        out.push_back(entry.path().filename().string());
    return out;
  }
  // The swap scripts started for the staged path: their pids and arguments after the script.
  std::vector<std::pair<pid_t, std::vector<std::string>>> swap_scripts(const std::string& staged) {
    std::vector<std::pair<pid_t, std::vector<std::string>>> found;
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string name = entry.path().filename().string();
      if (name.find_first_not_of("0123456789") != std::string::npos) continue;
      std::ifstream in(entry.path() / "cmdline", std::ios::binary);
      std::vector<std::string> argv;
      for (std::string part; std::getline(in, part, '\0');) argv.push_back(part);
      if (argv.size() == 8 && argv[1] == "-c" && argv[6] == staged)
        found.emplace_back(std::stoi(name), std::vector<std::string>(argv.begin() + 4, argv.end()));
    }
    return found;
  }

  UpdateServer server;
  std::optional<std::string> old_tmpdir;
  std::mutex log_mu;
  std::vector<std::string> log;
  std::vector<pid_t> started_scripts;
  int images = 0;
};

// ---- The manifest

struct ManifestCase {
  std::string name;
  std::string body;
  std::string address;  // the address taken, or
  std::string error;    // the start of the failure's text
};

class ReadManifest : public ::testing::TestWithParam<ManifestCase> {};

TEST_P(ReadManifest, TakesTheFirstAddressGivenAndRefusesAnyOtherShape) {
  const auto& c = GetParam();
  if (c.error.empty()) {
    EXPECT_EQ(read_manifest(c.body).address, c.address);
    return;
  }
  try {
    read_manifest(c.body);
    ADD_FAILURE() << "read without a failure";
  } catch (const std::exception& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with(c.error)) << e.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Manifests, ReadManifest,
    ::testing::Values(
        ManifestCase{"App", R"({"version": "1.2", "app": "https://a/1.dmg", "dmg": "https://c"})",
                     "https://a/1.dmg", ""},
        ManifestCase{"EmptyAppThenDownload",
                     R"({"version": "1.2", "app": "", "download": "https://b/2.dmg"})",
                     "https://b/2.dmg", ""},
        ManifestCase{"NeitherThenDmg", R"({"version": "1.2", "download": "", "dmg": "https://c"})",
                     "https://c", ""},
        ManifestCase{"NeitherAndNoDmg", R"({"version": "1.2", "app": ""})", "",
                     "the manifest has no dmg"},
        ManifestCase{"PlainHttp", R"({"version": "1.2", "app": "http://a/1.dmg"})", "",
                     "not an https download: http://a/1.dmg"},
        ManifestCase{"EmptyDmg", R"({"version": "1.2", "dmg": ""})", "",
                     "not an https download: "},
        ManifestCase{"NotJson", "<html>", "", "the manifest is not JSON"},
        ManifestCase{"NotAnObject", R"(["1.2"])", "", "the manifest is not a JSON object"},
        ManifestCase{"NoVersion", R"({"app": "https://a"})", "", "the manifest has no version"},
        ManifestCase{"VersionNotNumbers", R"({"version": "1.2b", "app": "https://a"})", "",
                     "invalid"},
        ManifestCase{"NotesNotAnObject", R"({"version": "1.2", "app": "https://a", "notes": []})",
                     "", "the manifest's notes are not an object"},
        ManifestCase{"NoteLinesNotText",
                     R"({"version": "1.2", "app": "https://a", "notes": {"1.2": [3]}})", "",
                     "the notes of 1.2 are not a list of lines"},
        ManifestCase{"NoteVersionNotNumbers",
                     R"({"version": "1.2", "app": "https://a", "notes": {"x": ["a"]}})", "",
                     "invalid"}),
    [](const auto& info) { return info.param.name; });

TEST(ReadManifestNotes, OnlyVersionsAfterTheRunningOneUpToTheLatestNewestFirst) {
  const auto offer = read_manifest(
      R"({"version": "1.1.35", "app": "https://a/x.dmg", "notes": {
            "1.1.31": ["old"], "1.1.33": ["thirty-three"], "1.1.35": ["thirty-five"],
            "1.1.36": ["future"], "1.1.32": ["running"]}})",
      "1.1.32");
  ASSERT_EQ(offer.notes.size(), 2u);
  EXPECT_EQ(offer.notes[0], (std::pair<std::string, std::vector<std::string>>{
                                "1.1.35", {"thirty-five"}}));
  EXPECT_EQ(offer.notes[1].first, "1.1.33");
  EXPECT_EQ(offer.latest, "1.1.35");
}

// ---- The check

TEST_F(SelfUpdateTest, APlainHttpDownloadFailsTheCheckAndOnlyAManualOneSaysSo) {
  server.manifest({{"version", "1.1.40"}, {"app", "http://127.0.0.1/x.dmg"}});
  detail::check_now(false, server.source());
  settle();
  EXPECT_TRUE(logged("Update check failed: not an https download: http://127.0.0.1/x.dmg"));
  EXPECT_TRUE(platform::sim::shown_alerts().empty());

  platform::sim::answer_alert(0);
  detail::check_now(true, server.source());
  auto shown = alerts(1);
  EXPECT_EQ(shown[0].message_text, "Could not check for updates");
  EXPECT_EQ(shown[0].informative_text, "not an https download: http://127.0.0.1/x.dmg");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"OK"}));
}

TEST_F(SelfUpdateTest, AnUnreachableOrFailingOrRedirectedToHttpManifestFailsTheCheck) {
  UpdateSource gone = server.source();
  gone.manifest_url = "https://127.0.0.1:1/version.json";
  detail::check_now(false, gone);
  server.answer("/version.json", VendorReply::error(500));
  detail::check_now(false, server.source());
  VendorReply moved;
  moved.status = 302;
  moved.headers = {{"Location", "http://127.0.0.1:1/version.json"}};
  server.answer("/version.json", moved);
  detail::check_now(false, server.source());
  settle();
  int failed = 0;
  for (const auto& line : log_lines()) failed += line.starts_with("Update check failed: ");
  EXPECT_EQ(failed, 3);
  EXPECT_TRUE(logged("Update check failed: HTTP 500"));
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
}

TEST_F(SelfUpdateTest, AManifestPastItsRoomFailsTheCheck) {
  const std::string padding(MANIFEST_ROOM, 'n');
  server.manifest({{"version", "1.1.32"}, {"app", "https://127.0.0.1/x.dmg"}, {"notes", {{"1.1.32", {padding}}}}});
  detail::check_now(false, server.source());
  settle();
  EXPECT_TRUE(logged("Update check failed: GET " + server.url("/version.json") +
                     " refused: its answer is larger than 1048576 bytes"))
      << ::testing::PrintToString(log_lines());
}

TEST_F(SelfUpdateTest, UpToDateIsToldOnlyWhenAsked) {
  server.manifest({{"version", "1.1.32"}, {"app", "https://127.0.0.1/x.dmg"}});
  detail::check_now(false, server.source());
  settle();
  EXPECT_TRUE(platform::sim::shown_alerts().empty());

  platform::sim::answer_alert(0);
  check_for_update(true, server.source());
  auto shown = alerts(1);
  EXPECT_EQ(shown[0].message_text, "Orvessa is up to date");
  EXPECT_EQ(shown[0].informative_text, "Version 1.1.32 is the latest.");
  EXPECT_FALSE(logged("Update check failed"));
}

TEST_F(SelfUpdateTest, TheOfferListsWhatIsNewSinceTheRunningVersionNewestFirst) {
  server.manifest({{"version", "1.1.35"},
                   {"app", "https://127.0.0.1/x.dmg"},
                   {"notes",
                    {{"1.1.31", {"Old: gone"}},
                     {"1.1.33", {"Faster start"}},
                     {"1.1.35", {"Hebrew fixes: better"}},
                     {"1.1.36", {"Not yet"}}}}});
  platform::sim::answer_alert(1);
  detail::check_now(false, server.source());
  auto shown = alerts(1);
  EXPECT_EQ(shown[0].message_text, "Orvessa 1.1.35 is available");
  EXPECT_EQ(shown[0].informative_text,
            "You have version 1.1.32. Update now? Orvessa restarts when it is done.");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Update", "Not Now"}));
  auto scroll = std::dynamic_pointer_cast<platform::ScrollView>(shown[0].accessory);
  ASSERT_TRUE(scroll);
  auto text = std::dynamic_pointer_cast<platform::TextView>(scroll->document_view());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->sim_text(),
            "What's new in 1.1.35\n\u2022\tHebrew fixes: better\n"
            "What's new in 1.1.33\n\u2022\tFaster start\n");
}

TEST_F(SelfUpdateTest, ADeclinedVersionIsSilentAutomaticallyAndOfferedWhenAsked) {
  server.manifest({{"version", "1.1.35"}, {"app", "https://127.0.0.1/x.dmg"}});
  platform::sim::answer_alert(1);  // Not Now
  detail::check_now(false, server.source());
  auto shown = alerts(1);
  EXPECT_FALSE(shown[0].accessory) << "no notes, no list";
  settle();
  EXPECT_EQ(core::load_config()["declined_version"], "1.1.35");

  detail::check_now(false, server.source());
  settle();
  EXPECT_EQ(platform::sim::shown_alerts().size(), 1u) << "the declined version stays silent";

  platform::sim::answer_alert(1);
  detail::check_now(true, server.source());
  EXPECT_EQ(alerts(2)[1].message_text, "Orvessa 1.1.35 is available");

  server.manifest({{"version", "1.1.36"}, {"app", "https://127.0.0.1/x.dmg"}});
  platform::sim::answer_alert(1);
  detail::check_now(false, server.source());
  EXPECT_EQ(alerts(3)[2].message_text, "Orvessa 1.1.36 is available") << "a later one is offered";
}

TEST_F(SelfUpdateTest, AnUnbundledRunOpensTheAddressAndDownloadsNothing) {
  server.answer("/x.dmg", bytes(image_with("Orvessa.app", signed_by(TEAM))));
  server.manifest({{"version", "1.1.35"}, {"app", server.url("/x.dmg")}});
  platform::sim::set_main_bundle_executable_path((home / "build" / "Orvessa").string());
  platform::sim::answer_alert(0);  // Update
  detail::check_now(true, server.source());
  alerts(1);
  // The alert runs a modal loop on the main thread, which also runs what settle() queues: the
  // address opens once the alert has returned.
  EXPECT_TRUE(::testing::eventually([] { return !platform::sim::opened_urls().empty(); }));
  EXPECT_EQ(platform::sim::opened_urls(), (std::vector<std::string>{server.url("/x.dmg")}));
  EXPECT_EQ(server.requests_for("/x.dmg"), 0);
  EXPECT_TRUE(platform::sim::program_runs("hdiutil").empty());
  EXPECT_FALSE(core::load_config()["declined_version"].is_string());
}

// ---- What is new

class WhatsNew : public SelfUpdateTest {
 protected:
  std::shared_ptr<platform::ScrollView> made(const ReleaseNotes& notes) {
    return *_main_sync([&] { return detail::_whats_new(notes); }, 10);
  }
  static platform::AttributedString text_of(const std::shared_ptr<platform::ScrollView>& v) {
    return std::dynamic_pointer_cast<platform::TextView>(v->document_view())->attributed_string();
  }
  // The weight of the text at the start of `piece` in the list.
  static std::string weight_at(const platform::AttributedString& s, const std::string& piece) {
    const auto at = s.string().find(piece);
    EXPECT_NE(at, std::string::npos) << piece;
    // The list is ASCII after each bullet, so byte and UTF-16 offsets differ by the bullets.
    const std::string before = s.string().substr(0, at);
    long units = 0;
    for (std::size_t i = 0; i < before.size(); ++i) units += (before[i] & 0xC0) != 0x80;
    return s.attributes_at(units).font->weight;
  }
};

TEST_F(WhatsNew, HeadingsAndShortLeadsAreSemiboldTheRestRegular) {
  auto view = made({{"1.1.35",
                     {"Hebrew fixes: better marks", "One two three four five: plain",
                      "No colon at all", "Four words at most: bold"}},
                    {"1.1.33", {"x"}}});
  const auto s = *_main_sync([&] { return text_of(view); }, 10);
  EXPECT_EQ(weight_at(s, "What's new in 1.1.35"), "semibold");
  EXPECT_EQ(weight_at(s, "Hebrew fixes"), "semibold");
  EXPECT_EQ(weight_at(s, ": better marks"), "regular");
  EXPECT_EQ(weight_at(s, "One two three four five"), "regular");
  EXPECT_EQ(weight_at(s, "No colon"), "regular");
  EXPECT_EQ(weight_at(s, "Four words at most"), "semibold");
  EXPECT_EQ(weight_at(s, ": bold"), "regular");

  const auto first = s.paragraph_style_at(0);
  EXPECT_EQ(first.paragraph_spacing_before, 0);
  EXPECT_EQ(first.paragraph_spacing, 6);
  const auto later = s.paragraph_style_at(s.string16().find(u"What's new in 1.1.33"));
  EXPECT_EQ(later.paragraph_spacing_before, 14);
  const auto bullet = s.paragraph_style_at(s.string16().find(u"\u2022"));
  EXPECT_EQ(bullet.head_indent, 16);
  EXPECT_EQ(bullet.tab_stops, (std::vector<platform::TextTab>{{16}}));
  EXPECT_EQ(bullet.paragraph_spacing, 5);
  EXPECT_EQ(bullet.line_spacing, 1.5);
  EXPECT_EQ(s.attributes_at(s.string16().find(u"\u2022")).foreground,
            platform::SECONDARY_LABEL_COLOR);
  EXPECT_EQ(s.attributes_at(0).foreground, platform::LABEL_COLOR);
  EXPECT_EQ(s.attributes_at(0).font->size, 13);
}

TEST_F(WhatsNew, AShortListIsAsTallAsItsTextAndALongOneScrollsAt320) {
  auto short_list = made({{"1.1.35", {"One line"}}});
  const double text_height = *_main_sync(
      [&] {
        return std::dynamic_pointer_cast<platform::TextView>(short_list->document_view())
            ->laid_out_height();
      },
      10);
  EXPECT_EQ(short_list->frame().height, text_height + 6);
  EXPECT_EQ(short_list->frame().width, 420);
  EXPECT_FALSE(short_list->has_vertical_scroller);
  EXPECT_FALSE(short_list->draws_background);

  // Lines added until the text is at least 314 points tall.
  ReleaseNotes notes{{"1.1.35", {}}};
  double height = 0;
  std::shared_ptr<platform::ScrollView> long_list;
  while (height < 314) {
    notes[0].second.push_back("Another thing that changed in this version");
    long_list = made(notes);
    height = *_main_sync(
        [&] {
          return std::dynamic_pointer_cast<platform::TextView>(long_list->document_view())
              ->laid_out_height();
        },
        10);
    if (height < 314) {
      EXPECT_FALSE(long_list->has_vertical_scroller) << height;
      EXPECT_EQ(long_list->frame().height, height + 6);
    }
  }
  EXPECT_EQ(long_list->frame().height, 320);
  EXPECT_TRUE(long_list->has_vertical_scroller);
}

// ---- The install

struct FailedInstallCase {
  std::string name;
  std::string error;         // what the log says
  bool attached = true;      // the image got as far as being attached
  bool running_signed = true;
};

class FailedInstall : public SelfUpdateTest,
                      public ::testing::WithParamInterface<FailedInstallCase> {};

TEST_P(FailedInstall, ReplacesNothingAndOffersTheWebsite) {
  const auto& c = GetParam();
  const std::string bundle = (home / "Apps" / "Orvessa.app").string();
  make_bundle(bundle, "old",
              c.running_signed ? std::optional<platform::BundleSignature>(signed_by(TEAM))
                               : std::optional<platform::BundleSignature>(ad_hoc()));
  run_from(bundle);
  UpdateSource source = server.source();
  source.stall_seconds = 1;
  const std::string name = c.name;
  source.size_cap = name == "OverTheCap" ? 4096 : 1 << 20;
  if (name == "AnotherTeam" || name == "NotTheMakersTeam") {
    server.answer("/x.dmg",
                  bytes(image_with("Orvessa.app", signed_by("ZZZZZ99999"))));
  } else if (name == "NoTeam") {
    server.answer("/x.dmg",
                  bytes(image_with("Orvessa.app", ad_hoc())));
  } else if (name == "BrokenSignature") {
    server.answer("/x.dmg", bytes(image_with("Orvessa.app",
                                             broken(TEAM))));
  } else if (name == "Unsigned") {
    server.answer("/x.dmg", bytes(image_with("Orvessa.app", std::nullopt)));
  } else if (name == "NoApplication") {
    server.answer("/x.dmg", bytes(image_with("Other.app", signed_by(TEAM))));
  } else if (name == "NotAnImage") {
    server.answer("/x.dmg", bytes("not an image"));
  } else if (name == "Stalls") {
    // Nothing comes for three seconds; the install gives up after one.
    VendorReply stall = bytes("late");
    stall.delay = 3;
    server.answer("/x.dmg", stall);
  } else if (name == "OverTheCap") {
    server.answer("/x.dmg", bytes(std::string(5000, 'x')));
  } else if (name == "RedirectToHttp") {
    VendorReply moved;
    moved.status = 302;
    moved.headers = {{"Location", "http://127.0.0.1:1/x.dmg"}};
    server.answer("/x.dmg", moved);
  } else if (name == "Missing") {
    // 404
  }
  platform::sim::answer_alert(0);  // Download

  detail::_install_update(server.url("/x.dmg"), source);

  auto shown = alerts(1);
  EXPECT_EQ(shown[0].message_text, "The update did not install");
  EXPECT_EQ(shown[0].informative_text, "Download it from the website instead?");
  EXPECT_EQ(shown[0].buttons, (std::vector<std::string>{"Download", "Not Now"}));
  // The alert runs a modal loop on the main thread, which also runs what settle() queues: the
  // address opens once the alert has returned.
  EXPECT_TRUE(::testing::eventually([] { return !platform::sim::opened_urls().empty(); }));
  EXPECT_EQ(platform::sim::opened_urls(), (std::vector<std::string>{server.url("/x.dmg")}));
  EXPECT_TRUE(logged("Update failed: " + c.error)) << ::testing::PrintToString(log_lines());
  EXPECT_EQ(mark_of(bundle), "old");
  EXPECT_FALSE(fs::exists(home / "Apps" / ".Orvessa-update.app"));
  EXPECT_TRUE(work_folders().empty());
  const auto attaches = platform::sim::program_runs("hdiutil");
  if (c.attached) {
    ASSERT_EQ(attaches.size(), 2u);
    EXPECT_EQ(attaches[0][0], "attach");
    EXPECT_EQ(attaches[1], (std::vector<std::string>{"detach", "-force", attaches[0][5]}));
  } else {
    EXPECT_LE(attaches.size(), 1u) << "never detached what was not attached";
  }
  EXPECT_TRUE(platform::sim::program_runs("ditto").empty());
  EXPECT_TRUE(platform::main_run_loop().running()) << "the program runs on";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FailedInstall,
    ::testing::Values(
        FailedInstallCase{"AnotherTeam", "the update is signed by someone else"},
        FailedInstallCase{"NoTeam", "the update is signed by someone else"},
        FailedInstallCase{"NotTheMakersTeam", "the update is signed by someone else", true, false},
        FailedInstallCase{"BrokenSignature",
                          "codesign --verify exited with status 1: ", true},
        FailedInstallCase{"Unsigned", "codesign --verify exited with status 1: ", true},
        FailedInstallCase{"NoApplication", "codesign --verify exited with status 1: ", true},
        FailedInstallCase{"NotAnImage", "hdiutil attach exited with status 1: ", false},
        FailedInstallCase{"Stalls", "the download failed: ", false},
        FailedInstallCase{"OverTheCap", "the download is larger than 4096 bytes", false},
        FailedInstallCase{"RedirectToHttp", "the download failed: ", false},
        FailedInstallCase{"Missing", "the download failed: HTTP 404", false}),
    [](const auto& info) { return info.param.name; });

TEST_F(SelfUpdateTest, AnOldNamedImageIsStagedAndSwappedInAsOrvessa) {
  const std::string bundle = (home / "Apps" / "Kelbrin.app").string();
  make_bundle(bundle, "old", signed_by(TEAM));
  run_from(bundle);
  server.answer("/x.dmg",
                bytes(image_with("Kelbrin.app", signed_by(TEAM), "new")));
  const std::string staged = (home / "Apps" / ".Orvessa-update.app").string();
  const std::string target = (home / "Apps" / "Orvessa.app").string();

  detail::_install_update(server.url("/x.dmg"), server.source());

  EXPECT_TRUE(::testing::eventually([] { return !platform::main_run_loop().running(); }))
      << "the application terminates";
  EXPECT_EQ(mark_of(staged), "new");
  EXPECT_EQ(mark_of(bundle), "old") << "nothing is replaced while the program runs";
  EXPECT_TRUE(work_folders().empty());
  EXPECT_EQ(platform::sim::program_runs("hdiutil").size(), 2u);
  EXPECT_TRUE(platform::sim::shown_alerts().empty());
  EXPECT_TRUE(log_lines().empty()) << ::testing::PrintToString(log_lines());

  std::vector<std::pair<pid_t, std::vector<std::string>>> scripts;
  ASSERT_TRUE(::testing::eventually([&] { return !(scripts = swap_scripts(staged)).empty(); }));
  for (const auto& [p, args] : scripts) started_scripts.push_back(p);
  EXPECT_EQ(scripts[0].second,
            (std::vector<std::string>{std::to_string(::getpid()), bundle, staged, target}));
  EXPECT_NE(::getsid(scripts[0].first), ::getsid(0)) << "in a session of its own";
  // The script waits on this test's process: it is ended, and the hand-over finished with a
  // process that has ended.
  ::kill(scripts[0].first, SIGKILL);
  started_scripts.clear();
  base::ProcessOptions sh;
  sh.argv = {"/bin/sh", "-c", swap_script(platform::program_path("/usr/bin/open")), "sh",
             std::to_string(NO_SUCH_PROCESS), bundle, staged, target};
  ASSERT_TRUE(base::run_process(sh, {}, 30).ok());
  EXPECT_EQ(mark_of(target), "new");
  EXPECT_FALSE(fs::exists(bundle));
  EXPECT_FALSE(fs::exists(staged));
  EXPECT_EQ(platform::sim::program_runs("open"), (std::vector<std::vector<std::string>>{{target}}));
}

// ---- The swap script

class SwapScript : public SelfUpdateTest {
 protected:
  // Runs the script to its end, in a session of its own, waiting on `waited`; the programs of
  // the folder `first`, when given, come before the system's.
  pid_t start(pid_t waited, const std::string& bundle, const std::string& staged,
              const std::string& target, const fs::path& first = {}) {
    const std::string path = first.string() + ":" + std::getenv("PATH");
    const pid_t child = ::fork();
    if (child == 0) {
      ::setsid();
      if (!first.empty()) ::setenv("PATH", path.c_str(), 1);
      const std::string script = swap_script(platform::program_path("/usr/bin/open"));
      const std::string pid = std::to_string(waited);
      ::execl("/bin/sh", "sh", "-c", script.c_str(), "sh", pid.c_str(), bundle.c_str(),
              staged.c_str(), target.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    return child;
  }
  static int wait_for(pid_t child) {
    int status = 0;
    ::waitpid(child, &status, 0);
    return status;
  }
  // The pid of the pause the script is in now, if it pauses.
  static std::optional<pid_t> pause_of(pid_t script) {
    for (const auto& entry : fs::directory_iterator("/proc")) {
      const std::string stat = base::files::read(entry.path() / "stat").value_or("");
      // "<pid> (<name>) <state> <ppid> ..."
      const auto open = stat.find(" (sleep) ");
      if (open == std::string::npos) continue;
      std::istringstream rest(stat.substr(open + 9));
      char state = 0;
      pid_t parent = 0;
      if (rest >> state >> parent && parent == script) return std::atoi(stat.c_str());
    }
    return std::nullopt;
  }
};

TEST_F(SwapScript, SwapsOnlyOnceTheProgramHasEndedAndOpensTheNewVersion) {
  const fs::path apps = home / "Apps";
  make_bundle(apps / "Orvessa.app", "old", std::nullopt);
  make_bundle(apps / ".Orvessa-update.app", "new", std::nullopt);
  base::ProcessOptions sleeper;
  sleeper.argv = {"sleep", "30"};
  base::Child running(sleeper);

  const pid_t script = start(running.pid(), (apps / "Orvessa.app").string(),
                             (apps / ".Orvessa-update.app").string(),
                             (apps / "Orvessa.app").string());
  // Two pauses seen: the script has looked twice, found the program running both times and
  // waits on.
  std::set<pid_t> pauses;
  EXPECT_TRUE(::testing::eventually([&] {
    if (auto pause = pause_of(script)) pauses.insert(*pause);
    return pauses.size() >= 2;
  }));
  EXPECT_EQ(mark_of((apps / "Orvessa.app").string()), "old") << "swapped while it still ran";
  EXPECT_TRUE(platform::sim::program_runs("open").empty());

  running.kill();
  running.wait();  // gone, not a zombie the script would still find
  EXPECT_EQ(wait_for(script), 0);
  EXPECT_EQ(mark_of((apps / "Orvessa.app").string()), "new");
  EXPECT_FALSE(fs::exists(apps / ".Orvessa-update.app"));
  EXPECT_FALSE(fs::exists(apps / ".Orvessa-update.app.old"));
  EXPECT_EQ(platform::sim::program_runs("open"),
            (std::vector<std::vector<std::string>>{{(apps / "Orvessa.app").string()}}));
  EXPECT_TRUE(::testing::eventually([&] {
    return base::files::read(home / "started").value_or("").find("Orvessa.app") !=
           std::string::npos;
  })) << "the new version starts";
}

TEST_F(SwapScript, AFailedSecondMoveRollsTheOldBundleBack) {
  const fs::path apps = home / "Apps";
  make_bundle(apps / "Orvessa.app", "old", std::nullopt);
  // The staged copy has gone: the move into place fails.
  const pid_t script = start(NO_SUCH_PROCESS, (apps / "Orvessa.app").string(),
                             (apps / ".Orvessa-update.app").string(),
                             (apps / "Orvessa.app").string());
  EXPECT_EQ(wait_for(script), 0);
  EXPECT_EQ(mark_of((apps / "Orvessa.app").string()), "old");
  EXPECT_FALSE(fs::exists(apps / ".Orvessa-update.app.old"));
  EXPECT_EQ(platform::sim::program_runs("open"),
            (std::vector<std::vector<std::string>>{{(apps / "Orvessa.app").string()}}))
      << "the old version opens again";
}

TEST_F(SwapScript, AnOldCopyThatCannotBeMovedBackIsKeptNotRemoved) {
  const fs::path apps = home / "Apps";
  make_bundle(apps / "Orvessa.app", "old", std::nullopt);
  // The staged copy has gone, so the move into place fails; and the move back fails too.
  const fs::path programs = home / "programs";
  fs::create_directories(programs);
  base::files::write_atomic(programs / "mv",
                            "#!/bin/sh\ncase \"$1\" in *.old) exit 1;; esac\nexec /usr/bin/mv \"$@\"\n",
                            0755);
  wait_for(start(NO_SUCH_PROCESS, (apps / "Orvessa.app").string(),
                 (apps / ".Orvessa-update.app").string(), (apps / "Orvessa.app").string(), programs));
  EXPECT_EQ(mark_of((apps / ".Orvessa-update.app.old").string()), "old")
      << "the only copy of the application left";
}

TEST_F(SwapScript, ALeftoverOldCopyNeverSwallowsTheRunningBundle) {
  const fs::path apps = home / "Apps";
  make_bundle(apps / "Orvessa.app", "old", std::nullopt);
  make_bundle(apps / ".Orvessa-update.app", "new", std::nullopt);
  make_bundle(apps / ".Orvessa-update.app.old", "from a crash", std::nullopt);
  EXPECT_EQ(wait_for(start(NO_SUCH_PROCESS, (apps / "Orvessa.app").string(),
                           (apps / ".Orvessa-update.app").string(),
                           (apps / "Orvessa.app").string())),
            0);
  EXPECT_EQ(mark_of((apps / "Orvessa.app").string()), "new");
  EXPECT_FALSE(fs::exists(apps / ".Orvessa-update.app.old"));
}

}  // namespace
}  // namespace mac
