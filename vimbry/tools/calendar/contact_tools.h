#pragma once
// The tools findContact (a person's numbers and addresses) and call (a phone call handed to
// the user's iPhone through the Mac's tel: handler, once the user allows it).
#include <string>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {

struct ContactName {
  std::string name;
  static platform::fm::GenerationSchema schema();
  static ContactName from(const platform::fm::GeneratedContent& content);
};

struct CallWho {
  std::string who;
  static platform::fm::GenerationSchema schema();
  static CallWho from(const platform::fm::GeneratedContent& content);
};

class FindContact : public ToolOf<ContactName> {
 public:
  std::string name() const override { return "findContact"; }
  std::string description() const override {
    return "A person in the user's contacts: their phone numbers and email addresses";
  }
  using ToolOf::call;
  std::string call(const ContactName& arguments) override;
};

class Call : public ToolOf<CallWho> {
 public:
  std::string name() const override { return "call"; }
  std::string description() const override { return "Phone someone, through the user's iPhone"; }
  using ToolOf::call;
  std::string call(const CallWho& arguments) override;
};

}  // namespace vimbry::calendar
