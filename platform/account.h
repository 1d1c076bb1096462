#pragma once
// The user the program runs as (Foundation's NSUserName).
#include <string>

namespace platform {

// The login name of the running user; $USER when the account database does not say.
std::string user_name();

}  // namespace platform
