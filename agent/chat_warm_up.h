#pragma once
// The chat's one-time probes, made once at launch on a thread of their own so that the first
// turn sends its request without waiting on them: the script sandbox's trial run, the
// helper's tool list and the vendor's key, each then kept for the session.
namespace agent {

// Blocks until the key and the tool list are known, the sandbox's trial running on a thread
// of its own; the start-up runs it as a daemon. Never throws.
void warm_up_chat();

}  // namespace agent
