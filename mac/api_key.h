#pragma once
// The model vendor's API key, kept in the login keychain and never in the settings file.
#include <string>
#include <string_view>

namespace mac {

// The service of the login keychain's generic password that holds the key.
inline constexpr std::string_view KEYCHAIN_SERVICE = "Kelbrin API key";

// The key, asked of the keychain afresh at each call through the `security` program, with
// surrounding white space trimmed; empty when there is none or the program fails. Called from
// any thread; never logged.
std::string load_api_key();

// Deletes the item, then stores `key` under the user's login name unless it is empty. The key
// goes to the keychain in process, never on a command line. Outcomes are not reported.
void save_api_key(const std::string& key);

}  // namespace mac
