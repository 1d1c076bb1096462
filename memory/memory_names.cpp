// The messages of a person a question names: names compared by their consonant skeletons, so
// that a name written in Hebrew letters and the same name in Latin letters meet.
#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "base/guarded.h"
#include "base/text.h"
#include "core/word_letters.h"
#include "memory/memory.h"
#include "memory/scan_connections.h"
#include "memory/store.h"

namespace memory {
namespace {

// A letter's sound: one reading, or two where the letter is read two ways.
struct Sound {
  std::u32string_view first;
  std::u32string_view second;
  bool two = false;
};

constexpr Sound one(std::u32string_view s) { return {s, {}, false}; }
constexpr Sound either(std::u32string_view a, std::u32string_view b) { return {a, b, true}; }

struct LetterSound {
  char32_t letter;
  Sound sound;
};

const std::array<LetterSound, 27> _HE_SOUNDS = {{
    {U'ב', one(U"b")},           {U'ג', one(U"g")},     {U'ד', one(U"d")},
    {U'ז', one(U"z")},           {U'ט', one(U"t")},     {U'ת', one(U"t")},
    {U'כ', one(U"k")},           {U'ך', one(U"k")},     {U'ק', one(U"k")},
    {U'ל', one(U"l")},           {U'מ', one(U"m")},     {U'ם', one(U"m")},
    {U'נ', one(U"n")},           {U'ן', one(U"n")},     {U'ס', one(U"s")},
    {U'ש', one(U"s")},           {U'פ', one(U"p")},     {U'ף', one(U"p")},
    {U'צ', one(U"C")},           {U'ץ', one(U"C")},     {U'ר', one(U"r")},
    {U'ו', either(U"", U"b")},   {U'ח', either(U"", U"k")}, {U'א', one(U"")},
    {U'ה', one(U"")},            {U'י', one(U"")},      {U'ע', one(U"")},
}};

const std::array<LetterSound, 6> _HE_FIRST = {{
    {U'א', one(U"a")},
    {U'ע', one(U"a")},
    {U'י', one(U"y")},
    {U'ה', one(U"h")},
    {U'ח', either(U"h", U"k")},
    {U'ו', one(U"b")},
}};

struct GroupSound {
  std::u32string_view group;
  Sound sound;
};

// Tried in this order: the first group the text continues with gives the sound.
const std::array<GroupSound, 16> _LATIN_SOUNDS = {{
    {U"sch", one(U"s")},
    {U"tz", one(U"C")},
    {U"ts", one(U"C")},
    {U"sh", one(U"s")},
    {U"ch", either(U"k", U"")},
    {U"kh", one(U"k")},
    {U"ph", one(U"p")},
    {U"th", one(U"t")},
    {U"ck", one(U"k")},
    {U"w", one(U"b")},
    {U"v", one(U"b")},
    {U"f", one(U"p")},
    {U"q", one(U"k")},
    {U"c", one(U"k")},
    {U"x", one(U"ks")},
    {U"j", one(U"g")},
}};

template <std::size_t N>
const Sound* sound_of(const std::array<LetterSound, N>& table, char32_t letter) {
  for (const auto& entry : table) {
    if (entry.letter == letter) return &entry.sound;
  }
  return nullptr;
}

bool latin_vowel(char32_t c) { return c == U'a' || c == U'e' || c == U'i' || c == U'o' || c == U'u'; }

// The sounds of a Hebrew word, letter by letter.
std::vector<Sound> hebrew_sounds(std::u32string_view word) {
  std::vector<Sound> sounds;
  for (std::size_t i = 0; i < word.size(); ++i) {
    const Sound* s = i == 0 ? sound_of(_HE_FIRST, word[i]) : nullptr;
    if (!s) s = sound_of(_HE_SOUNDS, word[i]);
    if (s) sounds.push_back(*s);
  }
  return sounds;
}

// The sounds of any other word, group by group.
std::vector<Sound> latin_sounds(std::u32string_view word) {
  std::vector<Sound> sounds;
  std::size_t i = 0;
  const char32_t first = word[0];
  if (latin_vowel(first)) {
    sounds.push_back(one(U"a"));
    i = 1;
  } else if (first == U'y' || first == U'h') {
    sounds.push_back(one(word.substr(0, 1)));
    i = 1;
  }
  while (i < word.size()) {
    std::u32string_view rest = word.substr(i);
    const GroupSound* group = nullptr;
    for (const auto& entry : _LATIN_SOUNDS) {
      if (rest.starts_with(entry.group)) {
        group = &entry;
        break;
      }
    }
    if (group) {
      sounds.push_back(group->sound);
      i += group->group.size();
      continue;
    }
    const char32_t c = word[i++];
    if (!latin_vowel(c) && c != U'y' && c != U'h') sounds.push_back(one(std::u32string_view(&word[i - 1], 1)));
  }
  return sounds;
}

// Appends a sound to a reading, a repeated character taken once.
void append_collapsed(std::u32string& reading, std::u32string_view sound) {
  for (char32_t c : sound) {
    if (reading.empty() || reading.back() != c) reading.push_back(c);
  }
}

// A name has a handful of letters read two ways; a long run of them (a pasted line, not a name)
// would make thousands of readings, so past this many each further one keeps its first reading.
constexpr std::size_t MAX_READINGS = 1024;

// Words that differ only in their case are one name.
std::string lowered(std::string_view word) { return base::text::lower(word); }

// The skeletons of two characters or more of a question's word and of its shortened forms: a
// Hebrew word without the one or two prefix letters it may start with (לדוד is also דוד).
std::vector<std::string> asked_skeletons(std::string_view word) {
  std::vector<std::string> out;
  auto take = [&](std::string_view form) {
    for (const auto& s : detail::_skeletons(form)) {
      if (base::text::length(s) >= 2) out.push_back(s);
    }
  };
  take(word);
  const std::u32string letters = base::text::to_u32(word);
  if (letters.empty() || !detail::in_hebrew_block(letters[0])) return out;
  for (std::size_t cut = 1; cut <= 2 && letters.size() > cut + 2; ++cut) {
    if (!std::all_of(letters.begin(), letters.begin() + static_cast<long>(cut), detail::is_prefix_letter)) break;
    take(base::text::from_u32(std::u32string_view(letters).substr(cut)));
  }
  return out;
}

}  // namespace

namespace detail {

std::set<std::string> _skeletons(std::string_view word) {
  std::u32string letters = base::text::to_u32(lowered(word));
  std::erase_if(letters, [](char32_t c) { return c == U'\'' || c == U'׳' || c == U'’'; });
  if (letters.empty()) return {};
  const bool hebrew = std::any_of(letters.begin(), letters.end(), in_hebrew_block);
  const std::vector<Sound> sounds = hebrew ? hebrew_sounds(letters) : latin_sounds(letters);
  std::vector<std::u32string> readings{std::u32string()};
  for (const Sound& s : sounds) {
    const bool both = s.two && readings.size() * 2 <= MAX_READINGS;
    const std::size_t n = readings.size();
    for (std::size_t r = 0; r < n; ++r) {
      if (both) {
        readings.push_back(readings[r]);
        append_collapsed(readings.back(), s.second);
      }
      append_collapsed(readings[r], s.first);
    }
    // Readings that met again need not be carried on twice.
    std::sort(readings.begin(), readings.end());
    readings.erase(std::unique(readings.begin(), readings.end()), readings.end());
  }
  std::set<std::string> out;
  for (const auto& reading : readings) out.insert(base::text::from_u32(reading));
  return out;
}

}  // namespace detail

bool _same_name(std::string_view word, std::string_view name_word) {
  if (word == name_word) return true;
  const std::set<std::string> theirs = detail::_skeletons(name_word);
  const std::vector<std::string> ours = asked_skeletons(word);
  return std::any_of(ours.begin(), ours.end(), [&](const std::string& s) { return theirs.count(s) > 0; });
}

namespace {

struct NameHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// A name's words: runs of letters, digits or underscores. Most names are plain ASCII, whose
// runs are found without the pattern.
template <typename Take>
void for_each_name_word(const std::string& name, Take&& take) {
  if (!core::is_ascii(name)) {
    static const base::Regex word_re(R"re(\w+)re");
    for (const auto& m : word_re.find_all(name)) take(m.group());
    return;
  }
  auto in_word = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  };
  for (std::size_t i = 0; i < name.size();) {
    if (!in_word(name[i])) {
      ++i;
      continue;
    }
    std::size_t end = i;
    while (end < name.size() && in_word(name[end])) ++end;
    take(std::string_view(name).substr(i, end - i));
    i = end;
  }
}

// The table of names as the search compares it: each name's lowercased words, each distinct
// word once with its skeletons, and the words each skeleton belongs to. The people's few
// thousand names come back in every question, but they change only when someone new writes or a
// chat goes: the store counts those changes, and the names are read again only after one.
struct KnownNames {
  detail::ScanConnection::FileId file;        // the store read
  std::int64_t changes = 0;                   // its count of name changes when read
  std::vector<std::string> names;             // as the table holds them, in its order
  std::vector<std::uint32_t> name_words;      // the words of names[n], from starts[n] to starts[n + 1]
  std::vector<std::size_t> starts{0};
  std::vector<std::string> words;             // each distinct word once
  std::vector<std::vector<std::string>> skeletons;  // of each word
  std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>> word_ids;
  std::unordered_map<std::string, std::vector<std::uint32_t>, NameHash, std::equal_to<>> by_skeleton;

  // The id of a name word; a word the previous reading knew keeps its skeletons.
  std::uint32_t word_id(std::string_view word, const KnownNames* before) {
    if (auto it = word_ids.find(word); it != word_ids.end()) return it->second;
    const auto id = static_cast<std::uint32_t>(words.size());
    words.emplace_back(word);
    const std::vector<std::string>* reused = nullptr;
    if (before) {
      if (auto it = before->word_ids.find(word); it != before->word_ids.end()) reused = &before->skeletons[it->second];
    }
    std::vector<std::string> theirs;
    if (reused) {
      theirs = *reused;
    } else {
      const std::set<std::string> made = detail::_skeletons(word);
      theirs.assign(made.begin(), made.end());
    }
    for (const auto& s : theirs) by_skeleton[s].push_back(id);
    skeletons.push_back(std::move(theirs));
    word_ids.emplace(words.back(), id);
    return id;
  }
};

std::shared_ptr<const KnownNames> read_names(detail::StoreReader& reader, std::int64_t changes,
                                             const KnownNames* before) {
  auto known = std::make_shared<KnownNames>();
  known->file = reader.file();
  known->changes = changes;
  Database& db = reader.db();
  Statement st = db.prepare("SELECT name FROM names");
  while (st.step()) {
    known->names.push_back(st.text(0));
    for_each_name_word(lowered(known->names.back()),
                       [&](std::string_view word) { known->name_words.push_back(known->word_id(word, before)); });
    known->starts.push_back(known->name_words.size());
  }
  return known;
}

// The names as the store holds them in this transaction: the last reading while no name has
// come or gone since, else a new one.
std::shared_ptr<const KnownNames> known_names(detail::StoreReader& reader) {
  static base::Guarded<std::shared_ptr<const KnownNames>> last;
  std::optional<std::int64_t> changes;
  {
    Statement st = reader.db().prepare("SELECT changes FROM name_changes");
    if (st.step()) changes = st.int64(0);
  }
  std::shared_ptr<const KnownNames> kept = last.get();
  if (kept && changes && kept->changes == *changes && kept->file == reader.file()) return kept;
  std::shared_ptr<const KnownNames> fresh = read_names(reader, changes.value_or(0), kept.get());
  // A store that lost its count cannot tell when its names change: its reading is not kept.
  last.set(changes ? fresh : nullptr);
  return fresh;
}

// The names some of the asked words name, in the table's order; marks in `naming` the asked
// words (by place) that name some word of a name.
std::vector<std::string> named_by(const KnownNames& known, const std::vector<std::string>& asked,
                                  std::vector<char>& naming) {
  std::vector<char> hit(known.words.size(), 0);
  for (std::size_t i = 0; i < asked.size(); ++i) {
    if (auto it = known.word_ids.find(asked[i]); it != known.word_ids.end()) {
      hit[it->second] = 1;
      naming[i] = 1;
    }
    for (const auto& s : asked_skeletons(asked[i])) {
      auto it = known.by_skeleton.find(s);
      if (it == known.by_skeleton.end()) continue;
      for (std::uint32_t id : it->second) hit[id] = 1;
      naming[i] = 1;
    }
  }
  std::vector<std::string> named;
  for (std::size_t n = 0; n < known.names.size(); ++n) {
    const auto first = known.name_words.begin() + static_cast<long>(known.starts[n]);
    const auto last = known.name_words.begin() + static_cast<long>(known.starts[n + 1]);
    if (std::any_of(first, last, [&](std::uint32_t id) { return hit[id] != 0; })) named.push_back(known.names[n]);
  }
  return named;
}

// One row the person search found, before it is read whole.
struct PersonRow {
  std::int64_t id;
  double ts;
  std::string app, channel;
};

bool newer(const PersonRow& a, const PersonRow& b) { return a.ts != b.ts ? a.ts > b.ts : a.id > b.id; }

// The `k` newest rows (meetings aside) whose channel or sender is one of `named`, newest first.
// Each name's newest rows come from its index, so the work follows the names, not the table.
std::vector<PersonRow> newest_rows(Database& db, const std::vector<std::string>& named, int k) {
  const std::size_t keep = static_cast<std::size_t>(std::max(k, 0));
  std::vector<PersonRow> found;
  if (keep == 0) return found;
  std::unordered_set<std::int64_t> listed;  // a row named by its chat and its sender is one row
  for (bool by_sender : {false, true}) {
    Statement st = db.prepare(detail::newest_rows_of_name(by_sender));
    for (const auto& name : named) {
      st.bind(1, name).bind(2, static_cast<std::int64_t>(keep));
      while (st.step()) {
        PersonRow f{st.int64(0), st.real(1), st.text(2), st.text(3)};
        // Past the k newest found so far, this name's older rows cannot get in either.
        if (found.size() >= keep && !newer(f, found.front())) break;
        if (!listed.insert(f.id).second) continue;
        found.push_back(std::move(f));
        std::push_heap(found.begin(), found.end(), newer);  // the front is the oldest kept
        if (found.size() > keep) {
          std::pop_heap(found.begin(), found.end(), newer);
          listed.erase(found.back().id);
          found.pop_back();
        }
      }
      st.reset();
    }
  }
  std::sort(found.begin(), found.end(), newer);
  return found;
}

// The user's next message in a chat after a moment: its oldest sent row later than `after`.
std::optional<std::int64_t> next_answer(Statement& st, const PersonRow& row) {
  st.bind(1, row.channel).bind(2, row.ts).bind(3, row.app);
  std::optional<std::int64_t> id;
  if (st.step()) id = st.int64(0);
  st.reset();
  return id;
}

}  // namespace

namespace detail {

std::string newest_rows_of_name(bool by_sender) {
  // A sender's rows in a chat of the sender's own name are that chat's, found through the chat;
  // the index of senders holds only the others, and the lookup repeats its condition so that
  // SQLite may use it.
  return std::string("SELECT id, ts, app, channel FROM messages WHERE ") +
         (by_sender ? "sender = ?1 AND sender IS NOT channel AND sender != ''" : "channel = ?1") +
         " AND app != 'Meeting' ORDER BY ts DESC, id DESC LIMIT ?2";
}

}  // namespace detail

PersonHits by_person(const std::vector<std::string>& words, int k) {
  std::vector<std::string> asked_words;
  {
    std::unordered_set<std::string> seen;
    for (const auto& w : words) {
      std::string l = lowered(w);
      if (!l.empty() && seen.insert(l).second) asked_words.push_back(std::move(l));
    }
  }
  if (asked_words.empty()) return {};
  // Read through a kept connection that maps the file: the named chats' rows lie all over the
  // table, and a fresh connection would copy each page it looks at out of the system's cache.
  detail::StoreReader reader;
  Database& db = reader.db();
  Transaction tx(db, Transaction::DEFERRED);  // every read below sees the same rows
  std::vector<char> naming(asked_words.size(), 0);
  const std::vector<std::string> named = named_by(*known_names(reader), asked_words, naming);
  PersonHits result;
  for (std::size_t w = 0; w < asked_words.size(); ++w) {
    if (naming[w]) result.names.insert(asked_words[w]);
  }
  if (result.names.empty()) return {};

  const std::vector<PersonRow> found = newest_rows(db, named, k);
  const std::unordered_set<std::string> named_set(named.begin(), named.end());
  std::vector<std::int64_t> ids;
  std::unordered_set<std::int64_t> listed;
  for (const PersonRow& f : found) {
    ids.push_back(f.id);
    listed.insert(f.id);
  }
  // A row found by its sender alone brings the user's next message in that chat.
  Statement answer = db.prepare(
      "SELECT id FROM messages WHERE channel = ?1 AND ts > ?2 AND app = ?3 AND direction = 'sent'"
      " ORDER BY ts, id LIMIT 1");
  for (const PersonRow& f : found) {
    if (named_set.count(f.channel)) continue;
    if (auto id = next_answer(answer, f); id && listed.insert(*id).second) ids.push_back(*id);
  }
  result.hits = detail::hits_by_id(db, ids);
  std::stable_sort(result.hits.begin(), result.hits.end(),
                   [](const MessageHit& a, const MessageHit& b) { return a.row.ts > b.row.ts; });
  return result;
}

}  // namespace memory
