#include "core/backend.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "core/application.h"
#include "core/chat_data.h"
#include "core/focused_field.h"
#include "core/gathering.h"
#include "core/keys_role.h"
#include "core/listeners.h"
#include "core/overlays.h"
#include "core/spelling_role.h"
#include "core/windows.h"
#include "platform/desktop/key_codes.h"
#include "testing/fake_backend.h"

namespace core {
namespace {

using testing::FakeBackend;
using testing::FakeField;

TEST(BackendTable, EveryOperationHasOneNameAndItsPlaceInTheTable) {
  EXPECT_EQ(op_info(Op::allow_chrome_js).partners, (std::vector<Op>{Op::read_feed, Op::page_open}));
  EXPECT_EQ(op_info(Op::show_chat).role, Role::windows);
  std::set<std::string_view> names;
  for (std::size_t i = 0; i < operations().size(); ++i) {
    const auto& info = operations()[i];
    EXPECT_EQ(static_cast<std::size_t>(info.op), i) << info.name;
    EXPECT_TRUE(names.insert(info.name).second) << info.name;
    EXPECT_EQ(op_named(info.name), info.op);
    EXPECT_EQ(info.kind == OpKind::with, !info.partners.empty()) << info.name;
  }
  EXPECT_EQ(op_named("no_such_operation"), std::nullopt);
}

TEST(BackendProbing, AMissingOperationGivesItsFallBackAndIsAskedAgainAtEachUse) {
  FakeBackend b;
  auto f = b.focus({.name = "box", .text = "hello", .caret = 3});
  FieldRef ref = b.ref(f);
  EXPECT_EQ(b.field().caret(ref), 3);
  b.lack(Op::caret);
  EXPECT_EQ(b.field().caret(ref), std::nullopt);
  b.restore(Op::caret);
  EXPECT_EQ(b.field().caret(ref), 3);
}

TEST(BackendProbing, FallBacksOfTheTable) {
  FakeBackend b;
  for (const auto& info : operations())
    if (info.kind != OpKind::required) b.lack(info.op);
  FieldRef none;
  EXPECT_TRUE(b.application().single_instance());
  EXPECT_TRUE(b.application().permissions().empty());
  EXPECT_FALSE(b.application().full_disk_access());
  EXPECT_EQ(b.windows().tr("Keep"), "Keep");
  EXPECT_TRUE(b.field().focused_editable(none));
  EXPECT_FALSE(b.field().own_field(none));
  EXPECT_EQ(b.field().field_chat(none), std::nullopt);
  EXPECT_EQ(b.windows().clipboard_text(), "");
  EXPECT_EQ(b.windows().ask_fields({"name"}), std::optional<TextMap>(TextMap{}));
  EXPECT_EQ(b.keys().held_modifiers(), std::nullopt);
  EXPECT_EQ(b.keys().holding(), nullptr);
  EXPECT_FALSE(b.keys().take_undo());
  EXPECT_FALSE(b.keys().hold_enter());
  EXPECT_TRUE(b.spelling().guesses("teh", "en").empty());
  EXPECT_EQ(std::get<bool>(b.windows().chat_confirm({})), false);
  EXPECT_TRUE(b.gathering().user_active());
  EXPECT_TRUE(b.chat_data().can_see_screen());
  EXPECT_EQ(b.gathering().battery(), std::nullopt);
  EXPECT_FALSE(b.overlays().fixes_shown() || b.overlays().fixes_contains(1, 2));
  EXPECT_FALSE(b.overlays().suggestion_shown() || b.overlays().toolbar_contains(1, 2));
  KeyEvent e{1, nullptr};
  ASSERT_TRUE(b.keys().intercept(e).has_value());
  try {
    b.chat_data().export_document_pdf("/a.md", "/a.pdf");
    FAIL() << "no export without the operation";
  } catch (const std::runtime_error& err) {
    EXPECT_EQ(std::string(err.what()), NO_PDF_EXPORT);
  }
  // Nothing missing was called on the back end.
  for (const auto& op : b.ops_called()) ADD_FAILURE() << op;
}

TEST(BackendProbing, RequiredOperationsCannotBeTakenAway) {
  FakeBackend b;
  EXPECT_THROW(b.lack(Op::retype), std::logic_error);
  EXPECT_TRUE(b.offers(Op::retype));
  EXPECT_TRUE(b.offers("retype"));
  EXPECT_FALSE(b.offers("nothing_of_the_kind"));
}

TEST(BackendRoles, WithoutItsWindowsTheCoreFallsBackAndARequiredWindowIsALoadError) {
  FakeBackend b;
  b.set_windows(nullptr);
  EXPECT_TRUE(b.offers(Op::show_chat));
  EXPECT_FALSE(b.offers(Op::chat_confirm));
  EXPECT_FALSE(b.offers("selection_ready"));
  EXPECT_TRUE(b.offers(Op::retype));  // the roles it still answers itself are untouched
  EXPECT_EQ(b.windows().tr("Keep"), "Keep");
  EXPECT_EQ(std::get<bool>(b.windows().chat_confirm({})), false);
  EXPECT_EQ(b.windows().clipboard_text(), "");
  EXPECT_EQ(b.windows().ask_fields({"name"}), std::optional<TextMap>(TextMap{}));
  try {
    b.windows().show_chat(base::Json::array(), nullptr, nullptr);
    FAIL() << "a missing required operation is no silent success";
  } catch (const BackendLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "The back end has no show_chat");
  }
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, WithoutItsApplicationStartUpChecksNothingAndARequiredOneIsALoadError) {
  FakeBackend b;
  b.set_application(nullptr);
  for (Op op : {Op::rename_old_bundle, Op::single_instance, Op::permissions,
                Op::enable_permission, Op::full_disk_access, Op::apple_off})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_TRUE(b.offers("load_api_key") && b.offers(Op::set_status));
  // Messages texts are the gathering's, offered with it whatever the application holds.
  EXPECT_TRUE(b.offers(Op::recent_texts));
  Application& application = b.application();
  application.rename_old_bundle();
  EXPECT_TRUE(application.single_instance());
  EXPECT_TRUE(application.permissions().empty());
  EXPECT_EQ(application.enable_permission("Full Disk Access"), "");
  EXPECT_FALSE(application.full_disk_access());
  try {
    application.load_api_key();
    FAIL() << "a missing required operation is no silent success";
  } catch (const BackendLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "The back end has no load_api_key");
  }
  EXPECT_THROW(application.set_status(std::nullopt), BackendLoadError);
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, WithoutItsGatheringNothingIsGatheredAndTheUserCountsAsActive) {
  FakeBackend b;
  b.set_gathering(nullptr);
  for (Op op : {Op::scrape_messages, Op::recent_texts, Op::user_active, Op::battery})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_TRUE(b.gathering().scrape_messages().empty());
  EXPECT_TRUE(b.gathering().recent_documents().empty());
  EXPECT_TRUE(b.gathering().user_active());
  EXPECT_EQ(b.gathering().battery(), std::nullopt);
  EXPECT_TRUE(b.offers(Op::show_chat) && b.offers(Op::tasks_changed));  // the other roles stay
}

TEST(BackendRoles, WithoutItsSpellingNoWordIsJudgedAndNoMenuAsks) {
  FakeBackend b;
  b.set_spelling(nullptr);
  for (Op op : {Op::guesses, Op::correction, Op::guesses_in_context, Op::correction_in_context,
                Op::contextual_spelling_choice, Op::sentence_spelling, Op::pick_spelling})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_FALSE(b.offers("guesses_in_context"));
  Spelling& spelling = b.spelling();
  EXPECT_TRUE(spelling.guesses_in_context("I teh go", 2, 3, "en").empty());
  EXPECT_EQ(spelling.correction_in_context("I teh go", 2, 3, "en"), std::nullopt);
  EXPECT_EQ(spelling.contextual_spelling_choice("I teh go", 2, 3, "en", {"the", "tea"}),
            std::nullopt);
  EXPECT_EQ(spelling.sentence_spelling("I teh go"), std::nullopt);
  EXPECT_EQ(spelling.pick_spelling(FieldRef{}, "teh", {"the"}), std::nullopt);
  EXPECT_TRUE(b.offers(Op::show_fixes) && b.offers(Op::notify));  // the other roles stay
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, ASpellingOfItsOwnFallsBackToItsOwnWordAlone) {
  FakeBackend b;
  auto own = std::make_shared<testing::FakeSpelling>();
  b.set_spelling(own);
  own->recorder().script<std::optional<std::string>(const std::string&, const std::string&)>(
      Op::correction, [](const std::string& word, const std::string&) {
        return std::optional<std::string>(word == "teh" ? "the" : word);
      });
  own->recorder().lack(Op::correction_in_context);
  EXPECT_FALSE(b.offers("correction_in_context"));
  EXPECT_TRUE(b.offers(Op::correction));
  EXPECT_EQ(b.spelling().correction_in_context("I teh go", 2, 3, "en"), "the");
  EXPECT_EQ(own->recorder().ops_called(), std::vector<std::string>{"correction"});
  EXPECT_EQ(b.count("correction"), 0);
}

TEST(BackendRoles, WithoutItsFieldTheOptionalOnesFallBackAndARequiredOneIsALoadError) {
  FakeBackend b;
  auto f = b.focus({.name = "box", .text = "hello", .caret = 3, .own = true});
  FieldRef ref = b.ref(f);
  b.set_field(nullptr);
  for (Op op : {Op::focused_text, Op::front_app, Op::set_text, Op::selected_text})
    EXPECT_TRUE(b.offers(op)) << op_info(op).name;
  for (Op op : {Op::caret, Op::own_field, Op::message_context, Op::screen_chat, Op::completions})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_FALSE(b.offers("window_text"));
  EXPECT_EQ(b.field().caret(ref), std::nullopt);
  EXPECT_TRUE(b.field().focused_editable(ref));
  EXPECT_FALSE(b.field().own_field(ref));
  EXPECT_EQ(b.field().message_context(ref).app, "");
  EXPECT_EQ(b.field().screen_chat(), "");
  EXPECT_TRUE(b.field().completions("hel").empty());
  try {
    b.field().focused_text();
    FAIL() << "a missing required operation is no silent success";
  } catch (const BackendLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "The back end has no focused_text");
  }
  EXPECT_TRUE(b.offers(Op::show_chat) && b.offers(Op::chat_confirm));  // the other roles stay
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, ATestCanGiveTheFieldAFakeOfItsOwn) {
  FakeBackend b;
  auto own = std::make_shared<testing::FakeFocusedField>();
  b.set_field(own);
  auto f = own->focus({.name = "own", .text = "hi", .search = true});
  EXPECT_EQ(b.field().focused_text().second, "hi");
  EXPECT_TRUE(b.field().search_field(b.ref(f)));
  EXPECT_EQ(own->recorder().ops_called(),
            (std::vector<std::string>{"focused_text", "search_field"}));
  EXPECT_TRUE(b.ops_called().empty());
  // What the role lacks, the back end does not offer, and the core gets the fall-back.
  own->recorder().lack(Op::search_field);
  EXPECT_FALSE(b.offers("search_field"));
  EXPECT_FALSE(b.field().search_field(b.ref(f)));
  EXPECT_EQ(own->recorder().count("search_field"), 1);
}

TEST(BackendRoles, WithoutItsKeysEveryKeyPassesAndTypingIsALoadError) {
  FakeBackend b;
  b.set_keys(nullptr);
  for (Op op : {Op::intercept, Op::set_combo_handler, Op::held_modifiers, Op::holding,
                Op::take_undo, Op::hold_enter})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_TRUE(b.offers("retype") && b.offers(Op::press_enter) && b.offers(Op::set_layout));
  auto key = std::make_shared<Key>(Key::typing("a", platform::KEY_A));
  const auto passed = b.keys().intercept(KeyEvent{1, key});
  ASSERT_TRUE(passed.has_value());
  EXPECT_EQ(passed->native, key);
  EXPECT_EQ(b.keys().held_modifiers(), std::nullopt);
  EXPECT_EQ(b.keys().holding(), nullptr);
  EXPECT_FALSE(b.keys().take_undo() || b.keys().hold_enter());
  for (const auto& [name, type] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"retype", [&] { b.keys().retype(1, "a"); }},
           {"caret_left", [&] { b.keys().caret_left(1); }},
           {"press_enter", [&] { b.keys().press_enter(); }},
           {"set_layout", [&] { b.keys().set_layout("he"); }}}) {
    try {
      type();
      ADD_FAILURE() << name << ": a missing required operation is no silent success";
    } catch (const BackendLoadError& e) {
      EXPECT_EQ(std::string(e.what()), "The back end has no " + name);
    }
  }
  EXPECT_TRUE(b.offers(Op::show_chat) && b.offers(Op::notify));  // the other roles stay
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, ATestCanGiveTheKeysAFakeOfTheirOwn) {
  FakeBackend b;
  auto own = std::make_shared<testing::FakeKeys>();
  b.set_keys(own);
  b.keys().set_layout("he");
  EXPECT_EQ(own->layout(), "he");
  EXPECT_EQ(own->recorder().count("set_layout"), 1);
  EXPECT_EQ(b.count("set_layout"), 0);
  own->recorder().lack(Op::intercept);
  EXPECT_FALSE(b.offers("intercept"));
  EXPECT_TRUE(b.keys().intercept(KeyEvent{1, nullptr}).has_value());
  EXPECT_EQ(own->recorder().count("intercept"), 0);
  // Without a field of its own to type into, retyping is only recorded.
  b.keys().retype(2, "ab");
  EXPECT_EQ(own->recorder().calls_of("retype").at(0), base::Json::array({2, "ab", false}));
}

TEST(BackendRoles, WithoutItsListenersNoKeyIsHeardAndListeningIsALoadError) {
  FakeBackend b;
  b.set_listeners(nullptr);
  EXPECT_TRUE(b.offers(Op::listen_keys) && b.offers("listen_mouse"));
  try {
    b.listeners().listen_keys({});
    FAIL() << "a missing required operation is no silent success";
  } catch (const BackendLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "The back end has no listen_keys");
  }
  EXPECT_THROW(b.listeners().listen_mouse(nullptr), BackendLoadError);
  EXPECT_FALSE(b.keys_listened() || b.mouse_listened());
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, ATestCanGiveTheListenersAFakeOfTheirOwn) {
  FakeBackend b;
  auto record = std::make_shared<testing::FakeRecorder>();
  auto keys = std::make_shared<testing::FakeKeys>(record);
  auto own = std::make_shared<testing::FakeListeners>(record, keys);
  b.set_listeners(own);
  std::vector<std::string> heard;
  b.listeners().listen_keys({[&](const Key& k, bool) {
                               heard.push_back(k.character.value_or(k.name));
                               if (k.key_code == platform::KEY_Z) keys->take_undo();
                             },
                             nullptr, true});
  EXPECT_TRUE(own->keys_listened());
  EXPECT_FALSE(b.keys_listened());
  Key z = Key::typing("z", platform::KEY_Z);
  EXPECT_FALSE(own->press(z).has_value());
  EXPECT_FALSE(own->release(z).has_value());
  EXPECT_TRUE(own->press(Key::typing("a", platform::KEY_A)).has_value());
  EXPECT_EQ(heard, (std::vector<std::string>{"z", "a"}));
  EXPECT_EQ(record->ops_called(),
            (std::vector<std::string>{"listen_keys", "take_undo", "intercept"}));
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, WithoutItsOverlaysNothingShowsAndABusyMarkIsALoadError) {
  FakeBackend b;
  b.set_overlays(nullptr);
  for (Op op : {Op::show_fixes, Op::hide_fixes, Op::fixes_contains, Op::show_suggestion,
                Op::suggestion_shown, Op::selection_toolbar, Op::hide_toolbar, Op::show_shortcuts,
                Op::hide_shortcuts})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_TRUE(b.offers(Op::show_busy));
  Overlays& overlays = b.overlays();
  overlays.show_fixes(FieldRef{}, "teh", {"the"}, 0, [](const std::string&) {
    ADD_FAILURE() << "no menu to pick from";
  });
  overlays.hide_suggestion();
  overlays.hide_toolbar();
  overlays.hide_shortcuts();
  EXPECT_FALSE(overlays.fixes_shown() || overlays.suggestion_shown());
  EXPECT_FALSE(overlays.toolbar_contains(1, 2));
  try {
    overlays.show_busy(FieldRef{});
    FAIL() << "a missing required operation is no silent success";
  } catch (const BackendLoadError& e) {
    EXPECT_EQ(std::string(e.what()), "The back end has no show_busy");
  }
  EXPECT_TRUE(b.ops_called().empty());
  EXPECT_TRUE(b.offers(Op::show_chat) && b.offers(Op::notify));  // the other roles stay
}

TEST(BackendRoles, WithoutItsChatDataTheChatsToolsAreOffAndExportSaysWhy) {
  FakeBackend b;
  b.set_chat_data(nullptr);
  for (Op op : {Op::read_screen, Op::allow_chrome_js, Op::manage_mail, Op::page_open,
                Op::export_document_pdf, Op::use_app})
    EXPECT_FALSE(b.offers(op)) << op_info(op).name;
  EXPECT_FALSE(b.offers("see_app"));
  EXPECT_TRUE(b.chat_data().can_see_screen());
  EXPECT_EQ(b.chat_data().page_open("https://example.com/"), std::nullopt);
  EXPECT_EQ(b.chat_data().manage_mail("read", {"1", "2"}), 0);
  EXPECT_EQ(b.chat_data().automation_state(), std::nullopt);
  EXPECT_EQ(b.chat_data().see_app(), "");
  try {
    b.chat_data().export_document_pdf("/a.md", "/a.pdf");
    FAIL() << "no export without the role";
  } catch (const std::runtime_error& err) {
    EXPECT_EQ(std::string(err.what()), NO_PDF_EXPORT);
  }
  EXPECT_TRUE(b.offers(Op::show_chat) && b.offers(Op::notify));  // the other roles stay
  EXPECT_TRUE(b.ops_called().empty());
}

TEST(BackendRoles, ATestCanGiveTheChatDataAFakeOfItsOwn) {
  FakeBackend b;
  auto own = std::make_shared<testing::FakeChatData>();
  b.set_chat_data(own);
  own->recorder().answer(Op::page_open, TabRef{"Safari", 2, 3});
  EXPECT_EQ(b.chat_data().page_open("https://example.com/"), (TabRef{"Safari", 2, 3}));
  EXPECT_EQ(b.chat_data().manage_mail("trash", {"4", "5"}), 2) << "every message asked for";
  EXPECT_EQ(own->recorder().calls_of("page_open"),
            std::vector<base::Json>{base::Json::array({"https://example.com/", true})});
  EXPECT_EQ(b.count("page_open"), 0);
  // What the role lacks, the back end does not offer, and the core gets the fall-back.
  for (Op op : {Op::page_open, Op::manage_mail, Op::export_document_pdf}) own->recorder().lack(op);
  EXPECT_FALSE(b.offers("page_open"));
  EXPECT_EQ(b.chat_data().page_open("https://example.com/"), std::nullopt);
  EXPECT_EQ(b.chat_data().manage_mail("trash", {"4", "5"}), 0);
  EXPECT_THROW(b.chat_data().export_document_pdf("/a.md", "/a.pdf"), std::runtime_error);
  EXPECT_EQ(own->recorder().ops_called(), (std::vector<std::string>{"page_open", "manage_mail"}));
}

TEST(BackendRoles, ATestCanGiveTheWindowsAFakeOfTheirOwn) {
  FakeBackend b;
  auto own = testing::FakeWindows::make();
  b.set_windows(own);
  b.windows().show_clipboard();
  EXPECT_EQ(own->recorder().count("show_clipboard"), 1);
  EXPECT_EQ(b.count("show_clipboard"), 0);
  // What the role lacks, the back end does not offer, and the core gets the fall-back.
  own->recorder().answer(Op::chat_confirm, ConfirmAnswer(true));
  EXPECT_EQ(std::get<bool>(b.windows().chat_confirm({})), true);
  own->recorder().lack(Op::chat_confirm);
  EXPECT_FALSE(b.offers("chat_confirm"));
  EXPECT_EQ(std::get<bool>(b.windows().chat_confirm({})), false);
  EXPECT_EQ(own->recorder().count("chat_confirm"), 1);
}

TEST(BackendProbing, InContextSpellingFallsBackToTheWordAlone) {
  FakeBackend b;
  b.script<Texts(const std::string&, const std::string&)>(
      Op::guesses, [](const std::string& word, const std::string&) { return Texts{"[" + word + "]"}; });
  b.lack(Op::guesses_in_context);
  // Positions count code points: the Hebrew word and the emoji before it are not cut.
  EXPECT_EQ(b.spelling().guesses_in_context("😀 שלום עולם", 2, 4, "he"), Texts{"[שלום]"});
  b.lack(Op::guesses);
  EXPECT_TRUE(b.spelling().guesses_in_context("😀 שלום עולם", 2, 4, "he").empty());
}

TEST(FakeBackendField, PlaceholderReadsEmptyAndAGoneFieldHasNoValue) {
  FakeBackend b;
  auto f = b.focus({.name = "to", .text = "Message", .shows_placeholder = true});
  auto [ref, text] = b.field().focused_text();
  EXPECT_TRUE(ref == b.ref(f));
  EXPECT_EQ(text, "");
  f->gone = true;
  EXPECT_EQ(b.field().field_value(ref), std::nullopt);
  b.unfocus();
  auto [none, nothing] = b.field().focused_text();
  EXPECT_FALSE(none);
  EXPECT_EQ(nothing, std::nullopt);
}

TEST(FakeBackendField, RetypeErasesBeforeTheCaretAndRecordsTheCall) {
  FakeBackend b;
  auto f = b.focus({.name = "box", .text = "akuo"});
  Backend& backend = b;
  backend.keys().retype(4, "שלום");
  EXPECT_EQ(f->text, "שלום");
  EXPECT_EQ(b.calls_of("retype").at(0), base::Json::array({4, "שלום", false}));
}

TEST(FakeBackendListeners, TheHandlerSeesTheKeyBeforeTheFilter) {
  FakeBackend b;
  std::vector<std::string> order;
  b.script<std::optional<KeyEvent>(const KeyEvent&)>(Op::intercept, [&](const KeyEvent&) {
    order.push_back("filter");
    return std::optional<KeyEvent>();
  });
  b.listeners().listen_keys({[&](const Key&, bool) { order.push_back("handler"); }, nullptr, true});
  EXPECT_FALSE(b.press(Key::typing("a", platform::KEY_A)).has_value());
  EXPECT_EQ(order, (std::vector<std::string>{"handler", "filter"}));
}

TEST(FakeBackendListeners, AKeyTheHandlerClaimsIsSwallowedWithItsRelease) {
  FakeBackend b;
  Backend& backend = b;
  b.listeners().listen_keys({[&](const Key& k, bool) {
                   if (k.key_code == platform::KEY_Z) {
                     EXPECT_TRUE(backend.keys().take_undo());
                   }
                 },
                 nullptr, true});
  Key z = Key::typing("z", platform::KEY_Z);
  EXPECT_FALSE(b.press(z).has_value());
  EXPECT_FALSE(b.release(z).has_value());
  EXPECT_TRUE(b.press(Key::typing("a", platform::KEY_A)).has_value());
  EXPECT_TRUE(b.release(Key::typing("a", platform::KEY_A)).has_value());
  EXPECT_FALSE(backend.keys().take_undo()) << "no key is being handled";
  EXPECT_TRUE(b.press(Key::named("cmd")).has_value());
}

}  // namespace
}  // namespace core
