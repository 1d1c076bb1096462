#pragma once
// A test home for the contact, call, mail and message tools: the address book as vCard files,
// the privacy answer for Contacts, the user's answer to a confirmation, fake programs and the
// scripted model.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/json.h"
#include "platform/model/fm_scripted.h"
#include "platform/model/foundation_models_backend.h"
#include "testing/fake_programs.h"
#include "vimbry/state.h"
#include "vimbry/test_binary.h"
#include "vimbry/test_home.h"

namespace vimbry::calendar {

// One vCard: "Given;Family" names, an organization, numbers as (TYPE, number), addresses.
struct TestCard {
  std::string given;
  std::string family;
  std::string organization = "";
  std::vector<std::pair<std::string, std::string>> phones = {};
  std::vector<std::string> emails = {};
};

class CommunicationHome : public TestHome {
 protected:
  void SetUp() override {
    TestHome::SetUp();
    inHebrew = false;
    fetched = false;
    acted = false;
    cards.set({});
    chatImage.set(std::nullopt);
    contactsAnswer("authorized");
    model(base::Json::array());
  }
  void TearDown() override {
    platform::fm::setBackend(nullptr);
    chatImage.set(std::nullopt);
    TestHome::TearDown();
  }

  // What the user answers when asked for Contacts: "authorized", "denied" or "error".
  void contactsAnswer(const std::string& answer) {
    base::files::write_atomic(root / "sim" / "privacy.json", base::dump(base::Json{{"answers", {{"contacts", answer}}}}));
  }

  void addressBook(const std::vector<TestCard>& book) {
    std::string text;
    for (const TestCard& c : book) {
      text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:" + c.family + ";" + c.given + ";;;\r\n";
      if (!c.organization.empty()) text += "ORG:" + c.organization + "\r\n";
      for (const auto& [type, number] : c.phones) text += "TEL;type=" + type + ":" + number + "\r\n";
      for (const auto& email : c.emails) text += "EMAIL;type=INTERNET:" + email + "\r\n";
      text += "END:VCARD\r\n";
    }
    std::filesystem::create_directories(root / "sim" / "contacts");
    base::files::write_atomic(root / "sim" / "contacts" / "book.vcf", text);
  }

  // The model's turns, answered in order; every request is recorded.
  void model(base::Json turns) {
    platform::fm::setBackend(std::make_shared<platform::fm::ScriptedBackend>(
        base::Json{{"record", (root / "requests.jsonl").string()}, {"turns", std::move(turns)}}));
  }
  std::vector<base::Json> modelAsked() const { return modelRequests(root); }

  // The user's answer to the next confirmations: "default" allows, "alternate" refuses.
  void userAnswers(const std::string& answer) {
    base::files::write_atomic(root / "sim" / "user_notification.json", base::dump(base::Json{{"answer", answer}}));
  }
  // The confirmations shown so far, each {"header", "message", "default_button", ...}.
  std::vector<base::Json> asked() const {
    std::vector<base::Json> shown;
    for (const auto& line :
         base::text::split(base::files::read(root / "sim" / "user_notifications.jsonl").value_or(""), "\n")) {
      if (!line.empty()) shown.push_back(base::parse_json(line));
    }
    return shown;
  }

  ::testing::FakePrograms& fakes() { return fakes_.in(root); }

 private:
  ::testing::FakeProgramsOf fakes_;
};

}  // namespace vimbry::calendar
