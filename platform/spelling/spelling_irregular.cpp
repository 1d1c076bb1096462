#include "platform/spelling/spelling_irregular.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace platform::spell {

IrregularForms::IrregularForms(const std::filesystem::path& list) {
  std::ifstream in(list);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind, form, base;
    if (!(fields >> kind >> form >> base) || (kind != "v" && kind != "n")) continue;
    Kind& k = kind == "v" ? verbs_ : nouns_;
    k.of_base[base].push_back(form);
    k.forms.insert(std::move(form));
  }
}

void IrregularForms::add(const Kind& kind, std::string_view stem, std::vector<std::string>& out) {
  auto keep = [&](const std::string& form) {
    if (std::find(out.begin(), out.end(), form) == out.end()) out.push_back(form);
  };
  const std::string key(stem);
  if (auto it = kind.of_base.find(key); it != kind.of_base.end())
    for (const std::string& form : it->second) keep(form);
  if (kind.forms.contains(key)) keep(key);
}

std::vector<std::string> IrregularForms::meant_by(std::string_view w) const {
  std::vector<std::string> out;
  const std::size_t n = w.size();
  if (n > 4 && w.ends_with("ed")) {
    add(verbs_, w.substr(0, n - 2), out);  // "teached"
    add(verbs_, w.substr(0, n - 1), out);  // "arised"
    if (w[n - 3] == w[n - 4]) add(verbs_, w.substr(0, n - 3), out);  // "quitted"
  }
  if (n > 3 && w.ends_with('s')) {
    add(nouns_, w.substr(0, n - 1), out);                       // "criterias"
    if (w.ends_with("es")) add(nouns_, w.substr(0, n - 2), out);  // "funguses"
  }
  return out;
}

}  // namespace platform::spell
