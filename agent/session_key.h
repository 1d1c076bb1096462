#pragma once
// The vendor's key for chat turns, kept for the session once the launch has read it, rather
// than read from the keychain (a `security` run) at every turn. The keychain tells nobody of a
// change, so the kept key is let go wherever it may be stale: a key saved in Settings, and a
// key the vendor turned down (401 or 403); no key is never kept, so one added meanwhile is read
// by the next turn. A process whose launch kept none (a test, a tool) reads it at each use.
#include <exception>
#include <string>

namespace agent {

// The kept key, or the back end's read of it now.
std::string session_key();
// Reads the key and keeps it for the session's turns (the launch's warm-up).
void keep_session_key();
// The next turn reads the key again, and keeps it.
void forget_session_key();
// Forgets it when the failure is the vendor's refusal of the key.
void forget_session_key_if_refused(const std::exception_ptr& failure);

// Keeps no key any more, as a process whose launch kept none (tests).
void _stop_keeping_session_key();

}  // namespace agent
