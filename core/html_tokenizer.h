#pragma once
// A forgiving HTML tokenizer: it reports start tags with their attributes, end tags and text,
// with character references already decoded, and never fails on malformed markup. It builds
// no tree, so end tags reach the caller exactly as written (a tree builder would invent or
// drop them).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct HtmlAttribute {
  std::string name;                  // lower case
  std::optional<std::string> value;  // decoded; none for an attribute written without "="
};

class HtmlTokenizer {
 public:
  virtual ~HtmlTokenizer() = default;

  // Reports every token of the markup in order. Text between two tags arrives as one piece;
  // the text of script and style elements is reported raw, without looking for tags in it.
  // Comments, declarations and processing instructions are dropped.
  void tokenize(std::string_view markup);

 protected:
  // Tag names arrive in lower case. self_closing is set for a tag written "<name ... />".
  virtual void on_start_tag(const std::string& tag, const std::vector<HtmlAttribute>& attrs,
                            bool self_closing) = 0;
  virtual void on_end_tag(const std::string& tag) = 0;
  virtual void on_text(const std::string& text) = 0;
};

// Decodes named and numeric character references the way HTML does: a name without its ";"
// is taken when HTML accepts it so (the longest such name wins), numbers that HTML forbids
// become U+FFFD or the Windows-1252 character they stand for, and anything else stays as
// written.
std::string html_unescape(std::string_view text);

}  // namespace core
