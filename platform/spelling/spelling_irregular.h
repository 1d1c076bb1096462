#pragma once
// English verbs and nouns whose past or plural is irregular (resources/words_en_irregular.txt,
// derived from WordNet's exception lists): a regular ending put on such a word is a
// misspelling of its irregular form, which lies more edits away than the candidate search
// reaches ("teached" for "taught", "funguses" for "fungi").
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace platform::spell {

class IrregularForms {
 public:
  // No irregular forms.
  IrregularForms() = default;
  // The list's lines: v or n, the irregular form, its base. A missing list gives none.
  explicit IrregularForms(const std::filesystem::path& list);

  // The irregular forms a folded word with a regular ending stands for: the past of the verb
  // before "ed" ("teached": taught), the plural of the noun before "s" or "es" ("funguses":
  // fungi), or the irregular form itself that the ending was put on ("lefted": left,
  // "criterias": criteria).
  std::vector<std::string> meant_by(std::string_view folded) const;

 private:
  struct Kind {
    std::unordered_map<std::string, std::vector<std::string>> of_base;
    std::unordered_set<std::string> forms;
  };
  static void add(const Kind& kind, std::string_view stem, std::vector<std::string>& out);

  Kind verbs_, nouns_;
};

}  // namespace platform::spell
