#include "memory/tokenizer.h"

#include <fmt/format.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <queue>
#include <unordered_map>

#include "base/files.h"
#include "base/json.h"
#include "base/regex.h"
#include "base/text.h"

namespace memory {
namespace {

// The plain (unordered) JSON type: a vocabulary of a quarter of a million entries parses and
// walks far faster than in the order-keeping type the rest of the program uses.
using Json = nlohmann::json;

[[noreturn]] void unsupported(std::string_view what, const Json& node) {
  throw TokenizerError(fmt::format("tokenizer.json: {} {} is not supported", what,
                                   node.is_object() && node.contains("type")
                                       ? node["type"].dump()
                                       : node.dump().substr(0, 80)));
}

std::string text_field(const Json& node, const char* key, std::string fallback = {}) {
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? it->get<std::string>() : fallback;
}

bool bool_field(const Json& node, const char* key, bool fallback) {
  auto it = node.find(key);
  return it != node.end() && it->is_boolean() ? it->get<bool>() : fallback;
}

// A "pattern" object: {"String": literal} or {"Regex": pattern}.
struct Pattern {
  std::string literal;
  std::optional<base::Regex> regex;

  explicit Pattern(const Json& node) {
    if (node.contains("String")) {
      literal = node["String"].get<std::string>();
      if (literal.empty()) throw TokenizerError("tokenizer.json: an empty split pattern");
    } else if (node.contains("Regex")) {
      regex.emplace(node["Regex"].get<std::string>());
    } else {
      unsupported("pattern", node);
    }
  }

  // Non-overlapping matches, as byte spans.
  std::vector<std::pair<std::size_t, std::size_t>> spans(std::string_view s) const {
    std::vector<std::pair<std::size_t, std::size_t>> out;
    if (regex) {
      for (const base::Match& m : regex->find_all(s)) {
        if (m.end() > m.start()) out.emplace_back(m.start(), m.end());
      }
      return out;
    }
    for (std::size_t at = s.find(literal); at != std::string_view::npos;
         at = s.find(literal, at + literal.size())) {
      out.emplace_back(at, at + literal.size());
    }
    return out;
  }
};

// ---- Unicode helpers

std::string icu_normalize(const std::string& s, const std::string& form) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* n = form == "NFC"    ? icu::Normalizer2::getNFCInstance(status)
                              : form == "NFD"  ? icu::Normalizer2::getNFDInstance(status)
                              : form == "NFKC" ? icu::Normalizer2::getNFKCInstance(status)
                                               : icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString out = n->normalize(icu::UnicodeString::fromUTF8(s), status);
  if (U_FAILURE(status)) return s;
  std::string bytes;
  out.toUTF8String(bytes);
  return bytes;
}

std::string strip_marks(const std::string& s) {
  std::u32string cps = base::text::to_u32(icu_normalize(s, "NFD"));
  std::erase_if(cps, [](char32_t c) { return u_charType(c) == U_NON_SPACING_MARK; });
  return base::text::from_u32(cps);
}

bool is_cjk(char32_t c) {
  return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
         (c >= 0x20000 && c <= 0x2A6DF) || (c >= 0x2A700 && c <= 0x2B73F) ||
         (c >= 0x2B740 && c <= 0x2B81F) || (c >= 0x2B820 && c <= 0x2CEAF) ||
         (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x2F800 && c <= 0x2FA1F);
}

bool is_punctuation(char32_t c) {
  return (c < 128 && std::ispunct(static_cast<int>(c))) || u_ispunct(c);
}

// Unicode's "other" characters: controls, formats, surrogates, private use, unassigned.
bool is_other(char32_t c) {
  switch (u_charType(c)) {
    case U_CONTROL_CHAR:
    case U_FORMAT_CHAR:
    case U_SURROGATE:
    case U_PRIVATE_USE_CHAR:
    case U_UNASSIGNED:
      return true;
    default:
      return false;
  }
}

bool is_word_char(char32_t c) { return c == U'_' || base::text::is_alnum(c); }

// ---- Normalisers

using Normalizer = std::function<std::string(std::string)>;

Normalizer make_normalizer(const Json& node) {
  if (node.is_null()) return {};
  std::string type = text_field(node, "type");
  if (type == "Sequence") {
    std::vector<Normalizer> steps;
    for (const Json& step : node.at("normalizers")) {
      if (Normalizer n = make_normalizer(step)) steps.push_back(std::move(n));
    }
    return [steps](std::string s) {
      for (const Normalizer& n : steps) s = n(std::move(s));
      return s;
    };
  }
  if (type == "Replace") {
    auto pattern = std::make_shared<Pattern>(node.at("pattern"));
    std::string content = node.at("content").get<std::string>();
    return [pattern, content](std::string s) {
      std::string out;
      std::size_t last = 0;
      for (auto [from, to] : pattern->spans(s)) {
        out.append(s, last, from - last).append(content);
        last = to;
      }
      return out.append(s, last);
    };
  }
  if (type == "Lowercase") return [](std::string s) { return base::text::lower(s); };
  if (type == "NFC" || type == "NFD" || type == "NFKC" || type == "NFKD") {
    return [type](std::string s) { return icu_normalize(s, type); };
  }
  if (type == "StripAccents") return [](std::string s) { return strip_marks(s); };
  if (type == "Strip") {
    bool left = bool_field(node, "strip_left", true), right = bool_field(node, "strip_right", true);
    return [left, right](std::string s) {
      if (left) s = base::text::lstrip(s);
      if (right) s = base::text::rstrip(s);
      return s;
    };
  }
  if (type == "Prepend") {
    std::string prefix = node.at("prepend").get<std::string>();
    return [prefix](std::string s) { return s.empty() ? s : prefix + s; };
  }
  if (type == "BertNormalizer") {
    bool clean = bool_field(node, "clean_text", true);
    bool chinese = bool_field(node, "handle_chinese_chars", true);
    bool lowercase = bool_field(node, "lowercase", true);
    bool accents = bool_field(node, "strip_accents", lowercase);
    return [=](std::string s) {
      std::u32string out;
      for (char32_t c : base::text::to_u32(s)) {
        if (clean) {
          if (c == 0 || c == 0xFFFD) continue;
          if (c != U'\t' && c != U'\n' && c != U'\r' && is_other(c)) continue;
          if (base::text::is_space(c)) c = U' ';
        }
        if (chinese && is_cjk(c)) {
          out.append({U' ', c, U' '});
        } else {
          out.push_back(c);
        }
      }
      std::string t = base::text::from_u32(out);
      if (accents) t = strip_marks(t);
      if (lowercase) t = base::text::lower(t);
      return t;
    };
  }
  unsupported("normalizer", node);
}

// ---- Pre-tokenisers: each turns a list of pieces into a finer list.

using Words = std::vector<std::string>;
using PreTokenizer = std::function<Words(const Words&)>;

enum class Behavior { Removed, Isolated, MergedWithPrevious, MergedWithNext, Contiguous };

Behavior behavior_of(const std::string& name) {
  static const std::array<std::pair<std::string_view, Behavior>, 5> names{{
      {"Removed", Behavior::Removed},
      {"Isolated", Behavior::Isolated},
      {"MergedWithPrevious", Behavior::MergedWithPrevious},
      {"MergedWithNext", Behavior::MergedWithNext},
      {"Contiguous", Behavior::Contiguous},
  }};
  for (auto [n, b] : names) {
    if (n == name) return b;
  }
  throw TokenizerError("tokenizer.json: split behavior " + name + " is not supported");
}

// Cuts s at the given spans, which are kept, dropped or joined to a neighbour by behavior.
Words split_by(std::string_view s, const std::vector<std::pair<std::size_t, std::size_t>>& spans,
               Behavior behavior, bool invert) {
  struct Segment {
    std::size_t from, to;
    bool matched;
  };
  std::vector<Segment> segments;
  std::size_t last = 0;
  for (auto [from, to] : spans) {
    if (from > last) segments.push_back({last, from, invert});
    segments.push_back({from, to, !invert});
    last = to;
  }
  if (last < s.size()) segments.push_back({last, s.size(), invert});

  Words out;
  bool glue_next = false;  // the last piece waits for the next segment (MergedWithNext)
  bool last_matched = false;
  for (const Segment& seg : segments) {
    std::string_view text = s.substr(seg.from, seg.to - seg.from);
    if (!seg.matched) {
      if (glue_next) {
        out.back().append(text);
      } else {
        out.emplace_back(text);
      }
      glue_next = false;
      last_matched = false;
      continue;
    }
    switch (behavior) {
      case Behavior::Removed:
        glue_next = false;
        break;
      case Behavior::Isolated:
        out.emplace_back(text);
        glue_next = false;
        break;
      case Behavior::MergedWithPrevious:
        if (!out.empty() && !last_matched) {
          out.back().append(text);
        } else {
          out.emplace_back(text);
        }
        break;
      case Behavior::MergedWithNext:
        out.emplace_back(text);
        glue_next = true;
        break;
      case Behavior::Contiguous:
        if (last_matched) {
          out.back().append(text);
        } else {
          out.emplace_back(text);
        }
        break;
    }
    last_matched = true;
  }
  std::erase_if(out, [](const std::string& w) { return w.empty(); });
  return out;
}

PreTokenizer for_each_piece(std::function<Words(const std::string&)> one) {
  return [one](const Words& in) {
    Words out;
    for (const std::string& piece : in) {
      for (std::string& w : one(piece)) out.push_back(std::move(w));
    }
    return out;
  };
}

PreTokenizer make_pre_tokenizer(const Json& node) {
  if (node.is_null()) return {};
  std::string type = text_field(node, "type");
  if (type == "Sequence") {
    std::vector<PreTokenizer> steps;
    for (const Json& step : node.at("pretokenizers")) {
      if (PreTokenizer p = make_pre_tokenizer(step)) steps.push_back(std::move(p));
    }
    return [steps](const Words& in) {
      Words words = in;
      for (const PreTokenizer& p : steps) words = p(words);
      return words;
    };
  }
  if (type == "Split") {
    auto pattern = std::make_shared<Pattern>(node.at("pattern"));
    Behavior behavior = behavior_of(node.at("behavior").get<std::string>());
    bool invert = bool_field(node, "invert", false);
    return for_each_piece([=](const std::string& s) {
      return split_by(s, pattern->spans(s), behavior, invert);
    });
  }
  if (type == "WhitespaceSplit") {
    return for_each_piece([](const std::string& s) { return base::text::split_ws(s); });
  }
  if (type == "Whitespace") {
    static const base::Regex words(R"re(\w+|[^\w\s]+)re");
    return for_each_piece([](const std::string& s) {
      Words out;
      for (const base::Match& m : words.find_all(s)) out.push_back(m.group());
      return out;
    });
  }
  if (type == "BertPreTokenizer") {
    return for_each_piece([](const std::string& s) {
      Words out;
      std::u32string word;
      auto flush = [&] {
        if (!word.empty()) out.push_back(base::text::from_u32(word));
        word.clear();
      };
      for (char32_t c : base::text::to_u32(s)) {
        if (base::text::is_space(c)) {
          flush();
        } else if (is_punctuation(c)) {
          flush();
          out.push_back(base::text::from_cp(c));
        } else {
          word.push_back(c);
        }
      }
      flush();
      return out;
    });
  }
  unsupported("pre_tokenizer", node);
}

// ---- Models

struct StringHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
using Vocab = std::unordered_map<std::string, std::int32_t, StringHash, std::equal_to<>>;

// A token id: a whole number from 0 to 2^31-1. Anything else would be cut or wrapped into
// some other token's id without a word.
std::int32_t token_id(const Json& id) {
  if (!id.is_number_integer() || id.get<std::int64_t>() < 0 ||
      (id.is_number_unsigned() && id.get<std::uint64_t>() > 0x7FFFFFFFu) ||
      id.get<std::int64_t>() > 0x7FFFFFFF) {
    throw TokenizerError("tokenizer.json: the token id " + id.dump() + " is not a whole number from 0 to 2147483647");
  }
  return static_cast<std::int32_t>(id.get<std::int64_t>());
}

Vocab read_vocab(const Json& node) {
  Vocab vocab;
  vocab.reserve(node.size());
  for (const auto& [token, id] : node.items()) vocab.emplace(token, token_id(id));
  return vocab;
}

std::optional<std::int32_t> lookup(const Vocab& vocab, std::string_view token) {
  auto it = vocab.find(token);
  return it == vocab.end() ? std::nullopt : std::optional(it->second);
}

// The byte length of the UTF-8 sequence starting with lead (1 for a stray byte).
std::size_t sequence_length(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Open addressing over 64-bit keys with two 32-bit values. The merge table holds half a
// million pairs and is probed several times per character; a node-based map's pointer chasing
// was most of the tokenising time.
class FlatTable {
 public:
  struct Slot {
    std::uint64_t key = EMPTY;
    std::int32_t first = 0, second = 0;
  };

  void reserve(std::size_t entries) {
    std::size_t capacity = 16;
    while (capacity < entries * 2) capacity *= 2;
    slots_.assign(capacity, Slot{});
    mask_ = capacity - 1;
  }
  // Keeps the first value given for a key.
  void insert(std::uint64_t key, std::int32_t first, std::int32_t second) {
    if (size_ * 2 >= slots_.size()) grow();
    Slot& slot = slots_[slot_of(key)];
    if (slot.key == EMPTY) {
      slot = {key, first, second};
      ++size_;
    }
  }
  // Starts loading the key's first slot, so that many lookups wait for memory together.
  void prefetch(std::uint64_t key) const {
    if (!slots_.empty()) __builtin_prefetch(&slots_[home(key)]);
  }
  const Slot* find(std::uint64_t key) const {
    if (slots_.empty()) return nullptr;
    const Slot& slot = slots_[slot_of(key)];
    return slot.key == EMPTY ? nullptr : &slot;
  }

 private:
  static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};
  // The key's slot, or the empty one where it would go.
  std::size_t home(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 20) & mask_;
  }
  std::size_t slot_of(std::uint64_t key) const {
    std::size_t i = home(key);
    while (slots_[i].key != EMPTY && slots_[i].key != key) i = (i + 1) & mask_;
    return i;
  }
  void grow() {
    std::vector<Slot> old = std::move(slots_);
    reserve(std::max<std::size_t>(size_ * 2, 8));
    size_ = 0;
    for (const Slot& slot : old) {
      if (slot.key != EMPTY) insert(slot.key, slot.first, slot.second);
    }
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
  std::size_t size_ = 0;
};

class Model {
 public:
  virtual ~Model() = default;
  virtual void tokenize(std::string_view word, std::vector<std::int64_t>& out) const = 0;
};

class Bpe final : public Model {
 public:
  explicit Bpe(const Json& node) : vocab_(read_vocab(node.at("vocab"))) {
    if (!text_field(node, "continuing_subword_prefix").empty() ||
        !text_field(node, "end_of_word_suffix").empty()) {
      throw TokenizerError("tokenizer.json: BPE affixes are not supported");
    }
    if (auto d = node.find("dropout"); d != node.end() && d->is_number() && d->get<double>() > 0) {
      throw TokenizerError("tokenizer.json: BPE dropout is not supported");
    }
    byte_fallback_ = bool_field(node, "byte_fallback", false);
    fuse_unk_ = bool_field(node, "fuse_unk", false);
    ignore_merges_ = bool_field(node, "ignore_merges", false);
    if (std::string unk = text_field(node, "unk_token"); !unk.empty()) unk_ = lookup(vocab_, unk);
    const Json& merges = node.at("merges");
    merges_.reserve(merges.size());
    std::int32_t rank = 0;
    for (const Json& merge : merges) {
      std::string left, right;
      if (merge.is_array() && merge.size() == 2) {
        left = merge[0].get<std::string>();
        right = merge[1].get<std::string>();
      } else {
        const std::string& both = merge.get_ref<const std::string&>();
        std::size_t blank = both.find(' ');
        if (blank == std::string::npos) throw TokenizerError("tokenizer.json: a merge without a pair");
        left = both.substr(0, blank);
        right = both.substr(blank + 1);
      }
      auto a = lookup(vocab_, left), b = lookup(vocab_, right), joined = lookup(vocab_, left + right);
      if (!a || !b || !joined) {
        throw TokenizerError(fmt::format("tokenizer.json: the merge {} {} is not in the vocabulary",
                                         left, right));
      }
      merges_.insert(key(*a, *b), rank++, *joined);
    }
    for (int b = 0; b < 256; ++b) bytes_[b] = lookup(vocab_, fmt::format("<0x{:02X}>", b));
    // Tokens of one character, by code point: the first lookup of every character.
    for (const auto& [token, id] : vocab_) {
      if (!token.empty() && sequence_length(static_cast<unsigned char>(token[0])) == token.size()) {
        chars_.insert(char_key(token), id, 0);
      }
    }
  }

  void tokenize(std::string_view word, std::vector<std::int64_t>& out) const override {
    if (ignore_merges_) {
      if (auto whole = lookup(vocab_, word)) {
        out.push_back(*whole);
        return;
      }
    }
    std::vector<std::int32_t> symbols = initial_symbols(word);
    merge_all(symbols);
    for (std::int32_t id : symbols) {
      if (id >= 0) out.push_back(id);
    }
  }

 private:
  // The bytes of one UTF-8 sequence as a number (not the code point: only identity matters).
  static std::uint64_t char_key(std::string_view ch) {
    std::uint64_t v = 0;
    for (char c : ch) v = (v << 8) | static_cast<unsigned char>(c);
    return v;
  }
  static std::uint64_t key(std::int32_t a, std::int32_t b) {
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(a)) << 32) |
           static_cast<std::uint32_t>(b);
  }

  // One symbol per character; a character outside the vocabulary becomes its bytes' tokens,
  // or the unknown token (runs of them fused when the file says so).
  std::vector<std::int32_t> initial_symbols(std::string_view word) const {
    std::vector<std::int32_t> symbols;
    bool last_unk = false;
    for (std::size_t i = 0; i < word.size();) {
      std::size_t n = std::min(sequence_length(static_cast<unsigned char>(word[i])), word.size() - i);
      std::string_view ch = word.substr(i, n);
      i += n;
      if (const FlatTable::Slot* known = chars_.find(char_key(ch))) {
        symbols.push_back(known->first);
        last_unk = false;
        continue;
      }
      if (byte_fallback_ && std::all_of(ch.begin(), ch.end(), [&](char c) {
            return bytes_[static_cast<unsigned char>(c)].has_value();
          })) {
        for (char c : ch) symbols.push_back(*bytes_[static_cast<unsigned char>(c)]);
        last_unk = false;
        continue;
      }
      if (!unk_) continue;
      if (!(fuse_unk_ && last_unk)) symbols.push_back(*unk_);
      last_unk = true;
    }
    return symbols;
  }

  // Repeatedly joins the adjacent pair of lowest merge rank (the leftmost on a tie), as the
  // format defines BPE; a heap of candidate pairs keeps long words from going quadratic.
  void merge_all(std::vector<std::int32_t>& symbols) const {
    const std::size_t n = symbols.size();
    if (n < 2) return;
    std::vector<std::int64_t> prev(n), next(n);
    for (std::size_t i = 0; i < n; ++i) {
      prev[i] = static_cast<std::int64_t>(i) - 1;
      next[i] = i + 1 < n ? static_cast<std::int64_t>(i + 1) : -1;
    }
    struct Candidate {
      std::int32_t rank;
      std::int64_t pos;
      std::int32_t left, right;  // the pair as it was when queued
      std::int32_t joined;
      bool operator>(const Candidate& o) const {
        return rank != o.rank ? rank > o.rank : pos > o.pos;
      }
    };
    std::priority_queue<Candidate, std::vector<Candidate>, std::greater<>> heap;
    auto offer = [&](std::int64_t pos) {
      if (pos < 0 || next[pos] < 0) return;
      if (const FlatTable::Slot* merge = merges_.find(key(symbols[pos], symbols[next[pos]]))) {
        heap.push({merge->first, pos, symbols[pos], symbols[next[pos]], merge->second});
      }
    };
    for (std::size_t i = 0; i + 1 < n; ++i) merges_.prefetch(key(symbols[i], symbols[i + 1]));
    for (std::size_t i = 0; i + 1 < n; ++i) offer(static_cast<std::int64_t>(i));
    while (!heap.empty()) {
      Candidate c = heap.top();
      heap.pop();
      std::int64_t right = next[c.pos];
      if (symbols[c.pos] != c.left || right < 0 || symbols[right] != c.right) continue;
      symbols[c.pos] = c.joined;
      symbols[right] = -1;
      next[c.pos] = next[right];
      if (next[right] >= 0) prev[next[right]] = c.pos;
      offer(prev[c.pos]);
      offer(c.pos);
    }
  }

  Vocab vocab_;
  FlatTable merges_;  // pair of ids -> (rank, joined id)
  FlatTable chars_;   // one character's bytes -> id
  std::array<std::optional<std::int32_t>, 256> bytes_{};
  std::optional<std::int32_t> unk_;
  bool byte_fallback_ = false;
  bool fuse_unk_ = false;
  bool ignore_merges_ = false;
};

class WordPiece final : public Model {
 public:
  explicit WordPiece(const Json& node) : vocab_(read_vocab(node.at("vocab"))) {
    prefix_ = text_field(node, "continuing_subword_prefix", "##");
    max_chars_ = node.value("max_input_chars_per_word", 100);
    unk_ = lookup(vocab_, text_field(node, "unk_token", "[UNK]"));
    if (!unk_) throw TokenizerError("tokenizer.json: the WordPiece unknown token is not in the vocabulary");
  }

  void tokenize(std::string_view word, std::vector<std::int64_t>& out) const override {
    if (base::text::length(word) > max_chars_) {
      out.push_back(*unk_);
      return;
    }
    std::vector<std::int64_t> pieces;
    std::size_t start = 0;
    while (start < word.size()) {
      std::size_t end = word.size();
      std::optional<std::int32_t> found;
      while (end > start) {
        std::string candidate = (start > 0 ? prefix_ : "") + std::string(word.substr(start, end - start));
        if ((found = lookup(vocab_, candidate))) break;
        // Step back one whole character.
        do {
          --end;
        } while (end > start && (static_cast<unsigned char>(word[end]) & 0xC0) == 0x80);
      }
      if (!found) {
        out.push_back(*unk_);
        return;
      }
      pieces.push_back(*found);
      start = end;
    }
    out.insert(out.end(), pieces.begin(), pieces.end());
  }

 private:
  Vocab vocab_;
  std::string prefix_;
  std::size_t max_chars_ = 100;
  std::optional<std::int32_t> unk_;
};

std::unique_ptr<Model> make_model(const Json& node) {
  std::string type = text_field(node, "type");
  // Files of older writers leave the type out of a BPE model.
  if (type == "BPE" || (type.empty() && node.contains("merges"))) return std::make_unique<Bpe>(node);
  if (type == "WordPiece") return std::make_unique<WordPiece>(node);
  unsupported("model", node);
}

// ---- Post-processor: what a single text's ids are put between.

struct Template {
  std::vector<std::int64_t> before, after;
};

Template make_template(const Json& node) {
  Template t;
  if (node.is_null()) return t;
  std::string type = text_field(node, "type");
  if (type == "TemplateProcessing") {
    const Json& specials = node.at("special_tokens");
    bool seen_sequence = false;
    for (const Json& item : node.at("single")) {
      if (item.contains("Sequence")) {
        seen_sequence = true;
        continue;
      }
      std::string name = item.at("SpecialToken").at("id").get<std::string>();
      auto& side = seen_sequence ? t.after : t.before;
      for (const Json& id : specials.at(name).at("ids")) side.push_back(id.get<std::int64_t>());
    }
    return t;
  }
  if (type == "BertProcessing" || type == "RobertaProcessing") {
    t.before.push_back(node.at("cls").at(1).get<std::int64_t>());
    t.after.push_back(node.at("sep").at(1).get<std::int64_t>());
    return t;
  }
  unsupported("post_processor", node);
}

// ---- Added tokens: cut out of the text before anything else sees it.

struct AddedToken {
  std::int32_t id;
  bool lstrip, rstrip, single_word;
};

// A byte trie over the added tokens' texts, giving at each position the longest token there.
class TokenTrie {
 public:
  void add(std::string_view text, AddedToken token) {
    if (text.empty()) return;
    std::uint32_t node = 0;
    for (char c : text) {
      std::uint64_t k = edge(node, c);
      auto it = edges_.find(k);
      if (it == edges_.end()) {
        it = edges_.emplace(k, static_cast<std::uint32_t>(ends_.size())).first;
        ends_.emplace_back();
      }
      node = it->second;
    }
    ends_[node] = token;
    first_[static_cast<unsigned char>(text[0])] = true;
  }
  bool empty() const { return ends_.size() == 1; }

  // The longest token starting at s[at], with its byte length.
  std::optional<std::pair<AddedToken, std::size_t>> longest(std::string_view s, std::size_t at) const {
    if (!first_[static_cast<unsigned char>(s[at])]) return std::nullopt;
    std::optional<std::pair<AddedToken, std::size_t>> best;
    std::uint32_t node = 0;
    for (std::size_t i = at; i < s.size(); ++i) {
      auto it = edges_.find(edge(node, s[i]));
      if (it == edges_.end()) break;
      node = it->second;
      if (ends_[node]) best.emplace(*ends_[node], i + 1 - at);
    }
    return best;
  }

 private:
  static std::uint64_t edge(std::uint32_t node, char c) {
    return (static_cast<std::uint64_t>(node) << 8) | static_cast<unsigned char>(c);
  }
  std::unordered_map<std::uint64_t, std::uint32_t> edges_;
  std::vector<std::optional<AddedToken>> ends_{std::nullopt};
  std::array<bool, 256> first_{};
};

// A run of text still to tokenise, or an added token already found.
struct Piece {
  std::string text;
  std::int64_t id = -1;
};

char32_t cp_before(std::string_view s, std::size_t at) {
  if (at == 0) return 0;
  std::size_t start = at - 1;
  while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
  return base::text::to_u32(s.substr(start, at - start)).front();
}

char32_t cp_at(std::string_view s, std::size_t at) {
  if (at >= s.size()) return 0;
  std::size_t n = std::min(sequence_length(static_cast<unsigned char>(s[at])), s.size() - at);
  std::u32string cps = base::text::to_u32(s.substr(at, n));
  return cps.empty() ? 0 : cps.front();
}

// Splits s at the leftmost-longest added tokens; lstrip/rstrip tokens take the white space
// beside them, single-word tokens match only between non-word characters.
void split_added(const TokenTrie& trie, std::string_view s, std::vector<Piece>& out) {
  std::size_t cut = 0;  // where the pending text starts
  std::size_t at = 0;
  while (at < s.size()) {
    auto found = trie.longest(s, at);
    if (!found) {
      ++at;
      continue;
    }
    auto [token, length] = *found;
    std::size_t from = at, to = at + length;
    if (token.single_word && (is_word_char(cp_before(s, from)) || is_word_char(cp_at(s, to)))) {
      ++at;
      continue;
    }
    if (token.lstrip) {
      while (from > cut && base::text::is_space(cp_before(s, from))) {
        do {
          --from;
        } while (from > cut && (static_cast<unsigned char>(s[from]) & 0xC0) == 0x80);
      }
    }
    if (token.rstrip) {
      while (to < s.size() && base::text::is_space(cp_at(s, to))) {
        to += sequence_length(static_cast<unsigned char>(s[to]));
      }
      to = std::min(to, s.size());
    }
    if (from > cut) out.push_back({std::string(s.substr(cut, from - cut)), -1});
    out.push_back({std::string(s.substr(from, to - from)), token.id});
    cut = at = to;
  }
  if (cut < s.size()) out.push_back({std::string(s.substr(cut)), -1});
}

}  // namespace

struct Tokenizer::Impl {
  TokenTrie raw_added;         // matched on the text as given
  TokenTrie normalized_added;  // matched on the normaliser's output
  Normalizer normalizer;
  PreTokenizer pre_tokenizer;
  std::unique_ptr<Model> model;
  Template around;
};

Tokenizer::Tokenizer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Tokenizer::Tokenizer(Tokenizer&&) noexcept = default;
Tokenizer& Tokenizer::operator=(Tokenizer&&) noexcept = default;
Tokenizer::~Tokenizer() = default;

Tokenizer Tokenizer::from_file(const std::filesystem::path& path) {
  std::optional<std::string> text = base::files::read(path);
  if (!text) throw TokenizerError("cannot read " + path.string());
  return from_text(*text);
}

Tokenizer Tokenizer::from_text(std::string_view json) {
  auto impl = std::make_unique<Impl>();
  try {
    if (base::nested_too_deep(json)) throw TokenizerError("tokenizer.json: nested too deep");
    Json root = Json::parse(json);
    impl->normalizer = make_normalizer(root.value("normalizer", Json()));
    impl->pre_tokenizer = make_pre_tokenizer(root.value("pre_tokenizer", Json()));
    impl->model = make_model(root.at("model"));
    impl->around = make_template(root.value("post_processor", Json()));
    for (const Json& added : root.value("added_tokens", Json::array())) {
      std::string content = added.at("content").get<std::string>();
      AddedToken token{token_id(added.at("id")), bool_field(added, "lstrip", false),
                       bool_field(added, "rstrip", false), bool_field(added, "single_word", false)};
      bool normalized = bool_field(added, "normalized", !bool_field(added, "special", false));
      if (normalized && impl->normalizer) {
        impl->normalized_added.add(impl->normalizer(content), token);
      } else {
        impl->raw_added.add(content, token);
      }
    }
  } catch (const nlohmann::json::exception& e) {
    throw TokenizerError(std::string("tokenizer.json: ") + e.what());
  } catch (const base::RegexError& e) {
    throw TokenizerError(std::string("tokenizer.json: ") + e.what());
  }
  return Tokenizer(std::move(impl));
}

std::vector<std::int64_t> Tokenizer::encode(std::string_view text, std::size_t max_length) const {
  const Impl& t = *impl_;
  std::string valid = base::text::valid_utf8(text);
  std::vector<Piece> raw;
  split_added(t.raw_added, valid, raw);

  std::vector<std::int64_t> ids;
  for (Piece& piece : raw) {
    if (piece.id >= 0) {
      ids.push_back(piece.id);
      continue;
    }
    std::vector<Piece> pieces;
    std::string normalized = t.normalizer ? t.normalizer(std::move(piece.text)) : std::move(piece.text);
    split_added(t.normalized_added, normalized, pieces);
    for (Piece& p : pieces) {
      if (p.id >= 0) {
        ids.push_back(p.id);
        continue;
      }
      Words words = t.pre_tokenizer ? t.pre_tokenizer({std::move(p.text)}) : Words{std::move(p.text)};
      for (const std::string& word : words) t.model->tokenize(word, ids);
    }
  }

  const std::size_t specials = t.around.before.size() + t.around.after.size();
  if (max_length > 0) ids.resize(std::min(ids.size(), max_length > specials ? max_length - specials : 0));
  std::vector<std::int64_t> out;
  out.reserve(ids.size() + specials);
  out.insert(out.end(), t.around.before.begin(), t.around.before.end());
  out.insert(out.end(), ids.begin(), ids.end());
  out.insert(out.end(), t.around.after.begin(), t.around.after.end());
  return out;
}

TokenBatch Tokenizer::encode_batch(const std::vector<std::string>& texts, std::size_t max_length,
                                   std::int64_t pad_id) const {
  std::vector<std::vector<std::int64_t>> rows;
  rows.reserve(texts.size());
  TokenBatch batch;
  for (const std::string& text : texts) {
    rows.push_back(encode(text, max_length));
    batch.width = std::max(batch.width, rows.back().size());
  }
  batch.rows = rows.size();
  batch.ids.assign(batch.rows * batch.width, pad_id);
  batch.mask.assign(batch.rows * batch.width, 0);
  for (std::size_t r = 0; r < rows.size(); ++r) {
    std::copy(rows[r].begin(), rows[r].end(), batch.ids.begin() + r * batch.width);
    std::fill_n(batch.mask.begin() + r * batch.width, rows[r].size(), 1);
  }
  return batch;
}

}  // namespace memory
