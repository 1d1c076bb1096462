#pragma once
// Small hand-written tokenizer.json files for tests and benchmarks: a BPE one shaped like
// the embedding model's (blank made "▁", byte fallback, <bos> before the text) and a WordPiece
// one shaped like a BERT tokenizer.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "base/json.h"

namespace memory {

struct TokenizerFixture {
  std::string json;
  std::map<std::string, std::int64_t> ids;
  std::int64_t id(const std::string& token) const { return ids.at(token); }
  std::size_t vocab_size() const { return ids.size(); }
};

namespace fixture_detail {

inline base::Json vocab_of(const std::vector<std::string>& tokens,
                           std::map<std::string, std::int64_t>& ids) {
  base::Json vocab = base::Json::object();
  for (const std::string& t : tokens) {
    ids.emplace(t, static_cast<std::int64_t>(ids.size()));
    vocab[t] = ids.at(t);
  }
  return vocab;
}

struct AddedFlags {
  bool special = false;
  bool lstrip = false;
  bool rstrip = false;
  bool single_word = false;
  bool normalized = false;
};

inline base::Json added(const std::map<std::string, std::int64_t>& ids, const std::string& token,
                        AddedFlags flags) {
  return {{"id", ids.at(token)},        {"content", token},
          {"single_word", flags.single_word}, {"lstrip", flags.lstrip},
          {"rstrip", flags.rstrip},     {"normalized", flags.normalized},
          {"special", flags.special}};
}

inline base::Json added(const std::map<std::string, std::int64_t>& ids, const std::string& token,
                        bool special) {
  AddedFlags flags;
  flags.special = special;
  return added(ids, token, flags);
}

}  // namespace fixture_detail

inline TokenizerFixture bpe_fixture() {
  TokenizerFixture f;
  std::vector<std::string> tokens{"<pad>", "<eos>", "<bos>", "<unk>", "<b>", "\n",
                                  "<mask>", "<tail>", "wow", "hey you"};
  for (int b = 0; b < 256; ++b) tokens.push_back(fmt::format("<0x{:02X}>", b));
  for (const char* t : {"▁", "h", "e", "l", "o", "w", "r", "d", "ש", "ל", "ו", "ם", ",", "ll",
                        "he", "hell", "hello", "▁w", "or", "▁wor", "של", "ום", "שלום"}) {
    tokens.emplace_back(t);
  }
  base::Json vocab = fixture_detail::vocab_of(tokens, f.ids);
  base::Json merges = base::Json::array();
  for (auto [a, b] : std::vector<std::pair<const char*, const char*>>{
           {"l", "l"}, {"h", "e"}, {"he", "ll"}, {"hell", "o"}, {"▁", "w"}, {"o", "r"},
           {"▁w", "or"}, {"ש", "ל"}, {"ו", "ם"}, {"של", "ום"}}) {
    merges.push_back(base::Json::array({a, b}));
  }
  base::Json root = {
      {"version", "1.0"},
      {"truncation", nullptr},
      {"padding", nullptr},
      {"added_tokens",
       {fixture_detail::added(f.ids, "<pad>", true), fixture_detail::added(f.ids, "<eos>", true),
        fixture_detail::added(f.ids, "<bos>", true), fixture_detail::added(f.ids, "<unk>", true),
        fixture_detail::added(f.ids, "<b>", false), fixture_detail::added(f.ids, "\n", false),
        fixture_detail::added(f.ids, "<mask>", {.lstrip = true}),
        fixture_detail::added(f.ids, "<tail>", {.rstrip = true}),
        fixture_detail::added(f.ids, "wow", {.single_word = true}),
        fixture_detail::added(f.ids, "hey you", {.normalized = true})}},
      {"normalizer", {{"type", "Replace"}, {"pattern", {{"String", " "}}}, {"content", "▁"}}},
      {"pre_tokenizer",
       {{"type", "Split"},
        {"pattern", {{"String", " "}}},
        {"behavior", "MergedWithPrevious"},
        {"invert", false}}},
      {"post_processor",
       {{"type", "TemplateProcessing"},
        {"single",
         {{{"SpecialToken", {{"id", "<bos>"}, {"type_id", 0}}}},
          {{"Sequence", {{"id", "A"}, {"type_id", 0}}}}}},
        {"pair",
         {{{"SpecialToken", {{"id", "<bos>"}, {"type_id", 0}}}},
          {{"Sequence", {{"id", "A"}, {"type_id", 0}}}},
          {{"Sequence", {{"id", "B"}, {"type_id", 1}}}}}},
        {"special_tokens",
         {{"<bos>", {{"id", "<bos>"}, {"ids", {f.id("<bos>")}}, {"tokens", {"<bos>"}}}}}}}},
      {"decoder", nullptr},
      {"model",
       {{"type", "BPE"},
        {"dropout", nullptr},
        {"unk_token", "<unk>"},
        {"continuing_subword_prefix", nullptr},
        {"end_of_word_suffix", nullptr},
        {"fuse_unk", true},
        {"byte_fallback", true},
        {"ignore_merges", false},
        {"vocab", vocab},
        {"merges", merges}}},
  };
  base::DumpOptions options;
  options.ensure_ascii = false;
  f.json = base::dump(root, options);
  return f;
}

inline TokenizerFixture wordpiece_fixture() {
  TokenizerFixture f;
  base::Json vocab = fixture_detail::vocab_of(
      {"[PAD]", "[UNK]", "[CLS]", "[SEP]", "hello", ",", "world", "!", "שלום", "עול", "##ם", "meet",
       "##ing", "?"},
      f.ids);
  base::Json root = {
      {"version", "1.0"},
      {"truncation", nullptr},
      {"padding", nullptr},
      {"added_tokens",
       {fixture_detail::added(f.ids, "[PAD]", true), fixture_detail::added(f.ids, "[UNK]", true),
        fixture_detail::added(f.ids, "[CLS]", true), fixture_detail::added(f.ids, "[SEP]", true)}},
      {"normalizer",
       {{"type", "BertNormalizer"},
        {"clean_text", true},
        {"handle_chinese_chars", true},
        {"strip_accents", nullptr},
        {"lowercase", true}}},
      {"pre_tokenizer", {{"type", "BertPreTokenizer"}}},
      {"post_processor",
       {{"type", "BertProcessing"},
        {"sep", {"[SEP]", f.id("[SEP]")}},
        {"cls", {"[CLS]", f.id("[CLS]")}}}},
      {"decoder", nullptr},
      {"model",
       {{"type", "WordPiece"},
        {"unk_token", "[UNK]"},
        {"continuing_subword_prefix", "##"},
        {"max_input_chars_per_word", 100},
        {"vocab", vocab}}},
  };
  base::DumpOptions options;
  options.ensure_ascii = false;
  f.json = base::dump(root, options);
  return f;
}

}  // namespace memory
