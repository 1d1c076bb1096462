#pragma once
// The user the program runs as (Foundation's NSUserName and NSFullUserName).
#include <string>

namespace platform {

// The login name of the running user; $USER when the account database does not say.
std::string user_name();
// The user's full name as the account shows it (the first field of the account's comment),
// else the login name.
std::string full_user_name();

namespace sim {
// The full name every later call gives, as a test sets the account up; empty: the account's.
void set_full_user_name(const std::string& name);
void reset_account();
}  // namespace sim

}  // namespace platform
