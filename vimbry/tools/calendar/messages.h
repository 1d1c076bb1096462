#pragma once
// The user's Messages (SMS and iMessage) through AppleScript: every chat and participant read
// afresh on each call, the phone-number key that lets one number written several ways match,
// and the label a chat is shown by; with the tools getChats and sendMessage on top. What the
// messages say is never read.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/model/foundation_models.h"
#include "vimbry/tools.h"

namespace vimbry::calendar {

struct Messages {
  struct Chat {
    std::string id;    // after its last ";": a one-to-one chat's address
    std::string name;  // only a group chat's own name
    bool operator==(const Chat&) const = default;
  };
  struct Person {
    std::string id;
    std::string name;
    std::string handle;  // a phone number or an e-mail address
    bool operator==(const Person&) const = default;
  };
  struct Everyone {
    std::vector<Chat> chats;
    std::vector<Person> people;
    std::optional<std::string> error;  // what osascript said when the script failed
  };

  // No arguments. Prints "chat\t<id>\t<name>" for every chat, then
  // "person\t<id>\t<full name>\t<handle>" for every participant, each ended by the character 30.
  static const std::string_view script;

  static Everyone everyone();
  // The records of the script's output; a record too short for its kind is skipped.
  static Everyone read(std::string_view output);
  // The last 9 characters with a numeric value.
  static std::string digits(std::string_view text);
  // A group's name with " (group)", else the address with the name of the person it belongs to.
  static std::string shown(const Chat& chat, const std::vector<Person>& people);
};

struct ChatsArguments {
  std::optional<std::string> search;
  static platform::fm::GenerationSchema schema();
  static ChatsArguments from(const platform::fm::GeneratedContent& content);
};

struct MessageArguments {
  std::string to;
  std::string text;
  std::optional<bool> withPicture;
  static platform::fm::GenerationSchema schema();
  static MessageArguments from(const platform::fm::GeneratedContent& content);
};

class GetChats : public ToolOf<ChatsArguments> {
 public:
  std::string name() const override { return "getChats"; }
  std::string description() const override {
    return "The user's Messages chats (SMS and iMessage) and who is in them, or a person's phone number. Not what "
           "the messages say";
  }
  using ToolOf::call;
  std::string call(const ChatsArguments& arguments) override;
};

class SendMessage : public ToolOf<MessageArguments> {
 public:
  // Arguments: "chat" or "person", the chat's or participant's id, the text and a picture's
  // path, either of the last two possibly empty.
  static const std::string_view script;

  std::string name() const override { return "sendMessage"; }
  std::string description() const override {
    return "Send a text message (SMS or iMessage) from the user's Messages, to a person, a group or a number";
  }
  using ToolOf::call;
  std::string call(const MessageArguments& arguments) override;
};

}  // namespace vimbry::calendar
