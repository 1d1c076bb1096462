#pragma once
// The ways every other part of the back end reaches the main thread, where every AppKit call
// runs: queue a call (`_on_main`), run one and wait for its result a bounded time
// (`_main_sync`), and ask the user in a modal alert (`_ask`).
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/clock.h"
#include "platform/desktop/run_loop.h"
#include "platform/kit/view.h"

namespace mac {

// Queues fn on the main thread and returns at once, also on the main thread itself (fn then
// runs at a later turn of the run loop). An error fn raises is written to the log as "Error on
// the main thread: " and the error, and goes no further. With `modal`, the call runs in the
// default and modal-panel modes only (so also under a modal alert, but not while a menu is
// tracked); without, in every common mode.
void _on_main(std::function<void()> fn, bool modal = false);

template <class R>
struct SyncResult {
  using type = std::optional<R>;
};
template <class T>
struct SyncResult<std::optional<T>> {
  using type = std::optional<T>;
};
template <>
struct SyncResult<void> {
  using type = bool;  // whether the call ran to its end in time
};

// Runs fn on the main thread and gives its result, or nothing when it has not come within
// `timeout` seconds or fn raised (then logged by _on_main). On the main thread fn runs at once,
// without a time-out, and its errors reach the caller. A result that comes after the caller
// stopped waiting is dropped; the call still runs to its end.
template <class F>
typename SyncResult<std::invoke_result_t<F&>>::type _main_sync(F fn, double timeout = 1.0) {
  using R = std::invoke_result_t<F&>;
  using Out = typename SyncResult<R>::type;
  if (platform::main_run_loop().is_main_thread()) {
    if constexpr (std::is_void_v<R>) {
      fn();
      return true;
    } else {
      return Out(fn());
    }
  }
  // Shared with the queued call, which may outlive this caller.
  struct Holder {
    std::mutex mu;
    Out result{};
    bool abandoned = false;
    base::Event done;
  };
  auto holder = std::make_shared<Holder>();
  _on_main([holder, fn = std::move(fn)]() mutable {
    Out out{};
    if constexpr (std::is_void_v<R>) {
      fn();
      out = true;
    } else {
      out = Out(fn());
    }
    {
      std::lock_guard lock(holder->mu);
      if (holder->abandoned) return;
      holder->result = std::move(out);
    }
    holder->done.set();
  });
  holder->done.wait(timeout);
  std::lock_guard lock(holder->mu);
  holder->abandoned = true;
  return std::move(holder->result);
}

// A modal alert in front of every other application: `title` its message, `text` its
// informative text, the buttons in order (the first is the default) and an optional view under
// the text. True only when the user chose the first button. On the main thread only; the
// caller passes every text through `tr` first.
bool _ask(const std::string& title, const std::string& text,
          const std::vector<std::string>& buttons, std::shared_ptr<platform::View> accessory = nullptr);

}  // namespace mac
