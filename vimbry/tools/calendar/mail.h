#pragma once
// The tools getEmails (the newest, unread or matching messages of the Mail inbox) and sendEmail
// (a message sent from Mail once the user allows it). Every value reaches the scripts as an
// argument, never written into their text.
#include <optional>
#include <string>
#include <string_view>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {

struct EmailsArguments {
  std::optional<std::string> search;
  std::optional<bool> unread;
  static platform::fm::GenerationSchema schema();
  static EmailsArguments from(const platform::fm::GeneratedContent& content);
};

struct SendEmailArguments {
  std::string to;
  std::string subject;
  std::string body;
  static platform::fm::GenerationSchema schema();
  static SendEmailArguments from(const platform::fm::GeneratedContent& content);
};

class Emails : public ToolOf<EmailsArguments> {
 public:
  // Arguments: the search (possibly empty) and "1" for unread only, else "0". Prints at most
  // 8 records "<date received>\t<sender>\t<subject>\t<first 300 characters>", each ended by
  // the character 30.
  static const std::string_view script;

  std::string name() const override { return "getEmails"; }
  std::string description() const override {
    return "The user's email inbox: the newest or unread emails, how many there are, or ones found by sender or "
           "subject. Not by opening Mail";
  }
  using ToolOf::call;
  std::string call(const EmailsArguments& arguments) override;
};

class SendEmail : public ToolOf<SendEmailArguments> {
 public:
  // Arguments: the address, the subject and the body.
  static const std::string_view script;

  std::string name() const override { return "sendEmail"; }
  std::string description() const override { return "Send an email from the user's Mail"; }
  using ToolOf::call;
  std::string call(const SendEmailArguments& arguments) override;
};

}  // namespace vimbry::calendar
