#include "mac/backend_roles.h"

#include "core/spelling_role.h"
#include "mac/fixes_menu.h"
#include "mac/spelling.h"

namespace mac {
namespace {

class MacSpelling : public core::Spelling {
 public:
  core::Texts guesses(const std::string& word, const std::string& language) override {
    return mac::guesses(word, language);
  }
  std::optional<std::string> correction(const std::string& word,
                                        const std::string& language) override {
    return mac::correction(word, language);
  }
  core::Texts guesses_in_context(const std::string& text, long start, long length,
                                 const std::string& language) override {
    return mac::guesses_in_context(text, start, length, language);
  }
  std::optional<std::string> correction_in_context(const std::string& text, long start,
                                                   long length,
                                                   const std::string& language) override {
    return mac::correction_in_context(text, start, length, language);
  }
  std::optional<std::string> contextual_spelling_choice(const std::string& text, long start,
                                                        long length, const std::string& language,
                                                        const core::Texts& candidates,
                                                        const std::string& above) override {
    return mac::contextual_spelling_choice(text, start, length, language, candidates, above);
  }
  std::optional<std::string> sentence_spelling(const std::string& sentence,
                                               const std::string& above) override {
    return mac::sentence_spelling(sentence, above);
  }
  std::optional<std::string> pick_spelling(const core::FieldRef& field, const std::string& word,
                                           const core::Texts& fixes,
                                           std::optional<long> start) override {
    return mac::pick_spelling(field, word, fixes, start);
  }
};

}  // namespace

std::shared_ptr<core::Spelling> spelling_role() { return std::make_shared<MacSpelling>(); }

}  // namespace mac
