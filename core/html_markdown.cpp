#include "core/html_markdown.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "base/regex.h"
#include "base/text.h"
#include "core/html_tokenizer.h"

namespace core {
namespace {

// Lists nested deeper than this are indented no further: thousands of nested lists would
// otherwise make an answer that grows with the square of the page.
constexpr std::size_t kMaxListIndent = 32;

bool one_of(std::string_view s, std::initializer_list<std::string_view> set) {
  return std::find(set.begin(), set.end(), s) != set.end();
}

bool is_block(std::string_view tag) {
  return one_of(tag, {"p", "h1", "h2", "h3", "h4", "h5", "h6", "hr", "li", "ol", "tr", "ul", "div",
                      "pre", "table", "blockquote"});
}

bool is_heading(std::string_view tag) {
  return tag.size() == 2 && tag[0] == 'h' && tag[1] >= '1' && tag[1] <= '6';
}

bool is_skipped(std::string_view tag) { return one_of(tag, {"script", "style", "head", "title"}); }

bool ends_with(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

bool is_ws(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

const std::string* attribute(const std::vector<HtmlAttribute>& attrs, std::string_view name) {
  for (const auto& a : attrs) {
    if (a.name == name && a.value) return &*a.value;
  }
  return nullptr;
}

class Markdowner : public HtmlTokenizer {
 public:
  std::string text() const {
    static const base::Regex kSpaceBeforeBreak(R"re([ \t]+\n)re");
    static const base::Regex kManyBreaks(R"re(\n{3,})re");
    std::string s = kSpaceBeforeBreak.sub(out_, "\n");
    s = kManyBreaks.sub(s, "\n\n");
    return base::text::strip(s);
  }

 protected:
  void on_start_tag(const std::string& tag, const std::vector<HtmlAttribute>& attrs,
                    bool self_closing) override {
    static const base::Regex kWeight(R"re(font-weight:(\w+))re");
    std::string style;
    if (const std::string* s = attribute(attrs, "style")) {
      for (char c : base::text::lower(*s)) {
        if (!is_ws(c)) style.push_back(c);
      }
    }
    bool bold;
    if (auto m = kWeight.search(style)) {
      bold = one_of(m->group(1), {"bold", "bolder", "600", "700", "800", "900"});
    } else {
      bold = tag == "b" || tag == "strong";
    }
    bool italic = style.find("font-style:italic") != std::string::npos ||
                  ((tag == "i" || tag == "em") && style.find("font-style:normal") == std::string::npos);

    if (is_skipped(tag)) ++skip_;
    if (is_block(tag)) {
      bool listy = one_of(tag, {"p", "div", "ul", "ol", "blockquote", "pre", "table"});
      break_line((listy && lists_.empty()) || tag[0] == 'h');
      if (is_heading(tag)) {
        out_ += std::string(static_cast<std::size_t>(tag[1] - '0'), '#') + " ";
      } else if (tag == "ul" || tag == "ol") {
        lists_.push_back({tag, 0});
      } else if (tag == "li") {
        if (!lists_.empty()) {
          List& list = lists_.back();
          ++list.items;
          out_ += std::string(3 * std::min(lists_.size() - 1, kMaxListIndent), ' ');
          out_ += list.kind == "ol" ? std::to_string(list.items) + ". " : "- ";
        }
      } else if (tag == "blockquote") {
        out_ += "> ";
      } else if (tag == "pre") {
        ++pre_;
        out_ += "```\n";
      } else if (tag == "hr") {
        out_ += "---\n";
      }
    }
    std::string mark;
    if (tag == "br") {
      out_ += "\n";
    } else if (tag == "img") {
      const std::string* src = attribute(attrs, "src");
      if (src && src->rfind("http", 0) == 0) {
        const std::string* alt = attribute(attrs, "alt");
        out_ += "![" + (alt ? *alt : std::string()) + "](" + *src + ")";
      }
    } else if (tag == "a") {
      const std::string* href = attribute(attrs, "href");
      if (href && (href->rfind("http", 0) == 0 || href->rfind("mailto:", 0) == 0)) {
        out_ += "[";
        mark = "](" + *href + ")";
      }
    } else if (tag == "code" && pre_ == 0) {
      out_ += "`";
      mark = "`";
    }
    if (one_of(tag, {"br", "img", "hr", "meta", "link", "input"})) return;
    if (mark.empty()) {
      mark = bold && italic ? "***" : bold ? "**" : italic ? "*" : "";
      out_ += mark;
    }
    ends_.emplace_back(tag, mark);
    // "<b/>" and the like open and close at once.
    if (self_closing) on_end_tag(tag);
  }

  void on_text(const std::string& data) override {
    if (skip_ > 0) return;
    std::string text = data;
    if (pre_ == 0) {
      static const base::Regex kSpaces(R"re(\s+)re");
      text = kSpaces.sub(text, " ");
      if ((out_.empty() || out_.back() == '\n' || out_.back() == ' ') && !text.empty() &&
          text[0] == ' ') {
        text.erase(0, 1);
      }
    }
    out_ += text;
  }

  void on_end_tag(const std::string& tag) override {
    bool open = std::any_of(ends_.begin(), ends_.end(), [&](const auto& e) { return e.first == tag; });
    while (!ends_.empty()) {
      auto [name, mark] = ends_.back();
      ends_.pop_back();
      close_mark(mark);
      if (open && name == tag) break;
    }
    if (is_skipped(tag)) {
      skip_ = std::max(0, skip_ - 1);
    } else if ((tag == "ul" || tag == "ol") && !lists_.empty()) {
      lists_.pop_back();
      break_line(lists_.empty());
    } else if (tag == "pre") {
      pre_ = std::max(0, pre_ - 1);
      break_line(false);
      out_ += "```\n";
    } else if (is_block(tag)) {
      break_line(one_of(tag, {"p", "div", "blockquote", "table"}) || tag[0] == 'h');
    }
  }

 private:
  struct List {
    std::string kind;
    int items;
  };

  void close_mark(const std::string& mark) {
    if (mark.empty()) return;
    if (mark[0] == '*' || mark == "`") {
      std::size_t open = out_.rfind(mark);
      if (open != std::string::npos &&
          std::all_of(out_.begin() + static_cast<long>(open + mark.size()), out_.end(), is_ws)) {
        out_.erase(open, mark.size());  // an empty bold, italic or code writes nothing
        return;
      }
    }
    std::size_t content_end = out_.size();
    while (content_end > 0 && is_ws(out_[content_end - 1])) --content_end;
    out_.insert(content_end, mark);
  }

  void break_line(bool blank) {
    if (out_.empty()) return;
    if (blank ? ends_with(out_, "\n\n") : ends_with(out_, "\n")) return;
    out_ += blank && !ends_with(out_, "\n") ? "\n\n" : "\n";
  }

  std::string out_;
  std::vector<std::pair<std::string, std::string>> ends_;
  std::vector<List> lists_;
  int skip_ = 0;
  int pre_ = 0;
};

}  // namespace

std::string html_markdown(std::string_view markup) {
  Markdowner converter;
  converter.tokenize(markup);
  return converter.text();
}

}  // namespace core
