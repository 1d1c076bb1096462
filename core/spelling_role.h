#pragma once
// The spelling role: the system spell checker's guesses and corrections, of a word alone or
// within its sentence, the on-device model's choice between spellings and its spelling of a
// whole sentence, and the menu that asks the user. Each default is what the core does without
// the operation.
#include <optional>
#include <string>

#include "core/backend_role.h"
#include "core/backend_types.h"

namespace core {

class Spelling : public BackendRole {
 public:
  // The spell checker's suggestions, empty when the word is spelled right.
  virtual Texts guesses(const std::string& /*word*/, const std::string& /*language*/) {
    return {};
  }
  virtual std::optional<std::string> correction(const std::string& /*word*/,
                                                const std::string& /*language*/) {
    return std::nullopt;
  }
  // The word at start (code points) with that length, judged within its sentence; without
  // the in-context operation, the word alone.
  virtual Texts guesses_in_context(const std::string& text, long start, long length,
                                   const std::string& language);
  virtual std::optional<std::string> correction_in_context(const std::string& text, long start,
                                                           long length,
                                                           const std::string& language);
  // The on-device model picks one of the candidate spellings of that word.
  virtual std::optional<std::string> contextual_spelling_choice(
      const std::string& /*text*/, long /*start*/, long /*length*/,
      const std::string& /*language*/, const Texts& /*candidates*/,
      const std::string& /*above*/ = "") {
    return std::nullopt;
  }
  // The sentence with its spelling fixed by the on-device model.
  virtual std::optional<std::string> sentence_spelling(const std::string& /*sentence*/,
                                                       const std::string& /*above*/ = "") {
    return std::nullopt;
  }
  // Blocks until the user picks: a fix, the word itself to keep it, or none on Esc.
  virtual std::optional<std::string> pick_spelling(const FieldRef& /*field*/,
                                                   const std::string& /*word*/,
                                                   const Texts& /*fixes*/,
                                                   std::optional<long> /*start*/ = std::nullopt) {
    return std::nullopt;
  }
};

}  // namespace core
