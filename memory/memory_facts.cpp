// Facts learned about the user and the facts the user refused to keep: two small JSON arrays
// beside the database, read, changed and written whole.
#include <algorithm>
#include <set>

#include "base/files.h"
#include "base/state_file.h"
#include "base/text.h"
#include "memory/memory.h"
#include "memory/store.h"

namespace memory {
namespace {

constexpr std::size_t DECLINED_KEPT = 200;
constexpr double SIMILAR_SHARE = 0.75;

std::filesystem::path facts_path() { return MEMORY_DIR() / "facts.json"; }
std::filesystem::path declined_path() { return MEMORY_DIR() / "declined.json"; }

std::vector<std::string> read_list(const std::filesystem::path& path, base::StateUse use = base::StateUse::read) {
  std::vector<std::string> out;
  auto parsed = base::read_json_state(path, base::Json::value_t::array, use);
  if (!parsed) return out;
  for (const auto& item : *parsed) {
    out.push_back(item.is_string() ? item.get<std::string>() : base::dump(item));
  }
  return out;
}

// Through a .tmp file and a rename: a crash mid-write must never leave every fact lost.
void write_list(const std::filesystem::path& path, const std::vector<std::string>& items) {
  base::files::make_private_dir(path.parent_path());
  base::DumpOptions options;
  options.ensure_ascii = false;
  base::files::write_atomic(path, base::dump(base::Json(items), options), 0600);
}

std::set<std::string> fact_words(const std::string& fact) {
  std::set<std::string> words;
  const std::string lowered = base::text::lower(fact);  // the matches point into it
  for (const auto& m : WORD().find_all(lowered)) {
    std::string word = m.group();
    std::size_t n = base::text::length(word);
    if (n <= 1) continue;
    if (n > 3 && word.back() == 's') word.pop_back();
    words.insert(std::move(word));
  }
  return words;
}

}  // namespace

namespace detail {

const base::Regex& _SAVE_ASKED() {
  static const base::Regex pattern(
      R"re([\s,.;:!\-]*(?:(?:and|please)\s+)*(?:save|remember|keep|note|store)\s+(?:it|this|that)\b(?:\s+please)?[\s.!]*\z)re"
      R"re(|[\s,.;:!\-]*ו?(?:תזכור|זכור|תזכרי|תשמור|שמור|תשמרי|תרשום)(?:\s+(?:את\s+)?(?:זה|זאת))?[\s.!]*\z)re"
      R"re(|\A\s*(?:please\s+)?(?:remember|save|note|keep)(?:\s+(?:this|that))?\s*[:,\-]\s*)re"
      R"re(|\A\s*(?:בבקשה\s+)?(?:תזכור|זכור|תשמור|שמור)(?:\s+(?:את\s+)?(?:זה|זאת))?\s*[:,\-]\s*)re",
      base::re::IGNORECASE);
  return pattern;
}

}  // namespace detail

std::vector<std::string> facts() { return read_list(facts_path()); }

std::vector<std::string> declined() { return read_list(declined_path()); }

std::optional<std::string> similar(const std::string& fact, const std::vector<std::string>& among) {
  auto words = fact_words(fact);
  if (words.empty()) return std::nullopt;
  for (const auto& other : among) {
    auto theirs = fact_words(other);
    if (theirs.empty()) continue;
    std::size_t shared = 0;
    for (const auto& w : words) shared += theirs.count(w);
    if (static_cast<double>(shared) >= SIMILAR_SHARE * static_cast<double>(std::min(words.size(), theirs.size()))) {
      return other;
    }
  }
  return std::nullopt;
}

void remember(const std::string& fact) {
  std::string cleaned = detail::_SAVE_ASKED().sub(detail::collapse_space(fact), "");
  cleaned = base::text::strip(cleaned);
  while (!cleaned.empty() && cleaned.back() == '.') cleaned.pop_back();
  cleaned = base::text::rstrip(cleaned);
  if (cleaned.empty()) return;
  auto kept = read_list(facts_path(), base::StateUse::rewrite);
  if (similar(cleaned, kept)) return;
  kept.push_back(cleaned);
  write_list(facts_path(), kept);
}

std::vector<std::string> forget(const std::string& words) {
  auto asked = base::text::split_ws(base::text::lower(words));
  auto kept = read_list(facts_path(), base::StateUse::rewrite);
  std::vector<std::string> gone;
  static const std::vector<std::string> EVERYTHING = {"everything", "all", "הכל", "*"};
  if (asked.size() == 1 && std::count(EVERYTHING.begin(), EVERYTHING.end(), asked[0])) {
    gone = kept;
  } else if (!asked.empty()) {
    for (const auto& fact : kept) {
      std::string lowered = base::text::lower(fact);
      if (std::all_of(asked.begin(), asked.end(),
                      [&](const std::string& w) { return lowered.find(w) != std::string::npos; })) {
        gone.push_back(fact);
      }
    }
  }
  if (gone.empty()) return gone;
  std::vector<std::string> left;
  for (const auto& fact : kept) {
    if (std::find(gone.begin(), gone.end(), fact) == gone.end()) left.push_back(fact);
  }
  write_list(facts_path(), left);
  return gone;
}

void decline(const std::string& fact) {
  std::string cleaned = detail::collapse_space(fact);
  if (cleaned.empty()) return;
  auto refused = read_list(declined_path(), base::StateUse::rewrite);
  if (similar(cleaned, refused)) return;
  refused.push_back(cleaned);
  if (refused.size() > DECLINED_KEPT) refused.erase(refused.begin(), refused.end() - DECLINED_KEPT);
  write_list(declined_path(), refused);
}

}  // namespace memory
