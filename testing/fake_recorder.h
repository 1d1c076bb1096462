#pragma once
// What the fakes of the back end's roles share: the record of every call with its arguments,
// the answers a test scripts, the callbacks handed over and the operations taken away. A fake
// of one role makes a record of its own; the whole fake back end shares one among its roles,
// so a test reads one call order across them.
#include <any>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "base/json.h"
#include "core/operations.h"

namespace testing {

class FakeRecorder {
 public:
  struct Call {
    std::string op;
    base::Json args;  // an array, functions written as "<function>", fields by their name
  };

  // ---- What is offered
  void lack(core::Op op);  // no longer offered (required ones cannot go)
  void restore(core::Op op);
  bool lacks(core::Op op) const;

  // ---- What was called
  void record(core::Op op, base::Json args);
  std::vector<Call> calls() const;
  std::vector<base::Json> calls_of(std::string_view op) const;  // each call's arguments
  int count(std::string_view op) const;
  std::vector<std::string> ops_called() const;  // operation names in call order
  void forget_calls();

  // ---- Scripting
  template <class R>
  void answer(core::Op op, R value) {
    std::lock_guard lock(mu_);
    script_[op] = std::any(std::move(value));
  }
  template <class Sig>
  void script(core::Op op, std::function<Sig> f) {
    std::lock_guard lock(mu_);
    script_[op] = std::any(std::move(f));
  }
  template <class Sig>
  std::function<Sig> callback(core::Op op, int index = 0) const {
    std::lock_guard lock(mu_);
    auto it = callbacks_.find({op, index});
    if (it == callbacks_.end()) return {};
    return std::any_cast<std::function<Sig>>(it->second);
  }
  template <class Sig>
  void keep_callback(core::Op op, std::function<Sig> f, int index = 0) {
    std::lock_guard lock(mu_);
    callbacks_[{op, index}] = std::any(std::move(f));
  }

  // Records the call, then answers from the script when one is set, else from `otherwise`.
  template <class R, class... A>
  R reply(core::Op op, base::Json args, const std::function<R()>& otherwise, const A&... a) {
    InFlight call(*this);
    record(op, std::move(args));
    std::any scripted;
    {
      std::lock_guard lock(mu_);
      auto it = script_.find(op);
      if (it != script_.end()) scripted = it->second;
    }
    if (scripted.has_value()) {
      if (auto* f = std::any_cast<std::function<R(const A&...)>>(&scripted)) return (*f)(a...);
      if constexpr (!std::is_void_v<R>) {
        if (auto* v = std::any_cast<R>(&scripted)) return *v;
      }
      throw std::logic_error("the script of " + std::string(core::op_info(op).name) +
                             " has the wrong type");
    }
    return otherwise();
  }

  // As reply, with the role's own default as the answer where nothing is scripted; what the
  // role lacks gives that default, and no call is recorded.
  template <class R, class... A>
  R call(core::Op op, base::Json args, const std::function<R()>& fallback, const A&... a) {
    if (lacks(op)) return fallback();
    return reply<R>(op, std::move(args), fallback, a...);
  }
  // As call, for a fake that answers from a simulation of its own where nothing is scripted:
  // what the role lacks still gives the role's default.
  template <class R, class... A>
  R simulated_call(core::Op op, base::Json args, const std::function<R()>& fallback,
                   const std::function<R()>& simulated, const A&... a) {
    if (lacks(op)) return fallback();
    return reply<R>(op, std::move(args), simulated, a...);
  }

  // Waits for calls still running on other threads (a fallback timer's, a daemon's): a test
  // may end, and drop its fake, while such a call is halfway through it.
  void wait_for_calls();

 private:
  // Counts a call for as long as it runs, so that wait_for_calls can wait for it.
  struct InFlight {
    explicit InFlight(FakeRecorder& recorder) : recorder(recorder) {
      std::lock_guard lock(recorder.in_flight_mu_);
      ++recorder.in_flight_;
    }
    ~InFlight() {
      // Notified under the lock: the waiting destructor cannot go on until this is done.
      std::lock_guard lock(recorder.in_flight_mu_);
      if (--recorder.in_flight_ == 0) recorder.in_flight_cv_.notify_all();
    }
    FakeRecorder& recorder;
  };
  std::mutex in_flight_mu_;
  std::condition_variable in_flight_cv_;
  int in_flight_ = 0;

  mutable std::mutex mu_;
  std::set<core::Op> lacking_;
  std::vector<Call> calls_;
  std::map<core::Op, std::any> script_;
  std::map<std::pair<core::Op, int>, std::any> callbacks_;
};

// How the fakes write what they were handed into a call's record.
namespace fake_call {

inline constexpr const char* FUNCTION = "<function>";

template <class T>
base::Json opt(const std::optional<T>& v) {
  return v ? base::Json(*v) : base::Json(nullptr);
}

inline base::Json pairs(const std::vector<std::pair<std::string, std::string>>& c) {
  base::Json out = base::Json::array();
  for (const auto& [a, b] : c) out.push_back(base::Json::array({a, b}));
  return out;
}

}  // namespace fake_call

}  // namespace testing
