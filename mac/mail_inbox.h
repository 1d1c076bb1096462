#pragma once
// Mail's inbox as the chat's tools read and sort it, through Mail's scripts.
#include <stdexcept>
#include <string>
#include <vector>

#include "core/backend_types.h"

namespace mac {

inline constexpr double MAIL_TIMEOUT = 120;  // seconds

// A script Mail refused or did not answer; what() is Mail's own message.
struct MailError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The inbox's messages in Mail's order (newest first), at most `count`, only the unread ones
// with `unread`; each with its id, the date received as Mail writes it, the sender, the
// subject and the first 200 characters of its body, white space collapsed. Throws MailError.
std::vector<core::MailItem> inbox(int count = 30, bool unread = false);

// Does `action` ("read", "unread", "flag", "trash" or "archive") to each inbox message of the
// ids; gives how many it was done to (a message no longer there is skipped). Throws MailError,
// and std::invalid_argument for another action.
int manage_mail(const std::string& action, const std::vector<std::string>& ids);

namespace detail {

extern const char* const _INBOX_SCRIPT;
// The script of each action, by its name.
const char* _mail_action_script(const std::string& action);

}  // namespace detail
}  // namespace mac
