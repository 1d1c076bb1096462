#pragma once
// What every role of the back end shares: the operations it lacks, and the error of a required
// one that is missing.
#include <stdexcept>

#include "core/operations.h"

namespace core {

// The load error of a platform that has no back end, or of a back end without a required
// operation.
struct BackendLoadError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A role's interface gives each optional operation's fall-back as its default, and each switch
// operation's "off" (it does nothing, or answers nothing): an implementation overrides what it
// offers. An implementation that lacks one of the operations it overrides says so here, and
// gives its interface's default for it.
class BackendRole {
 public:
  virtual ~BackendRole() = default;
  virtual bool offers(Op) const { return true; }

 protected:
  // The default of a required operation: a back end lacks none, and the core never asks.
  [[noreturn]] static void missing(Op op);
};

}  // namespace core
