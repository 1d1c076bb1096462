#pragma once
// What the streamed chat puts back before each message, so that nothing of one message (an
// allowed action, pictures, cards, the cloud route, values tools keep) leaks into the next.
#include <functional>

namespace vimbry {

// A tool that keeps a value of its own for one message registers how to put it back. Made at
// start, before any message is read.
void onEachMessage(std::function<void()> reset);

// pictures and cards emptied, acted and fetched false, the cloud route forgotten, then every
// registered reset, in the order registered.
void resetMessage();

}  // namespace vimbry
