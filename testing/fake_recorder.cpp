#include "testing/fake_recorder.h"

#include <chrono>

namespace testing {

void FakeRecorder::lack(core::Op op) {
  if (core::op_info(op).kind == core::OpKind::required)
    throw std::logic_error("a back end offers every required operation");
  std::lock_guard lock(mu_);
  lacking_.insert(op);
}

void FakeRecorder::restore(core::Op op) {
  std::lock_guard lock(mu_);
  lacking_.erase(op);
}

bool FakeRecorder::lacks(core::Op op) const {
  std::lock_guard lock(mu_);
  return lacking_.count(op) > 0;
}

void FakeRecorder::record(core::Op op, base::Json args) {
  std::lock_guard lock(mu_);
  calls_.push_back({std::string(core::op_info(op).name), std::move(args)});
}

std::vector<FakeRecorder::Call> FakeRecorder::calls() const {
  std::lock_guard lock(mu_);
  return calls_;
}

std::vector<base::Json> FakeRecorder::calls_of(std::string_view op) const {
  std::lock_guard lock(mu_);
  std::vector<base::Json> out;
  for (const auto& c : calls_)
    if (c.op == op) out.push_back(c.args);
  return out;
}

int FakeRecorder::count(std::string_view op) const {
  return static_cast<int>(calls_of(op).size());
}

std::vector<std::string> FakeRecorder::ops_called() const {
  std::lock_guard lock(mu_);
  std::vector<std::string> out;
  for (const auto& c : calls_) out.push_back(c.op);
  return out;
}

void FakeRecorder::forget_calls() {
  std::lock_guard lock(mu_);
  calls_.clear();
}

void FakeRecorder::wait_for_calls() {
  // Bounded: a call blocked for good in a test's own script must not hang the test's end.
  std::unique_lock lock(in_flight_mu_);
  in_flight_cv_.wait_for(lock, std::chrono::seconds(10), [&] { return in_flight_ == 0; });
}

}  // namespace testing
