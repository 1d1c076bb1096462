#pragma once
// The roles the Mac back end is made of, each built on the services of its own.
#include <memory>

namespace core {
class Application;
class FocusedField;
class ChatData;
class Gathering;
class Keys;
class Listeners;
class Notices;
class Spelling;
}

namespace mac {

std::shared_ptr<core::Application> application_role();

std::shared_ptr<core::FocusedField> field_role();
std::shared_ptr<core::ChatData> chat_data_role();
std::shared_ptr<core::Gathering> gathering_role();
std::shared_ptr<core::Notices> notices_role();
std::shared_ptr<core::Spelling> spelling_role();
std::shared_ptr<core::Keys> keys_role();
std::shared_ptr<core::Listeners> listeners_role();

}  // namespace mac
