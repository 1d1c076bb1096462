// The `mdfind` program's stand-in: Spotlight's search over the files below a folder.
//   mdfind -onlyin <folder> <query>
// prints the path of every file the query matches, one a line. The simulated Mac indexes every
// regular file below the folder, hidden ones and those inside the Library included, so that
// the caller's own filters decide what is kept. A query that starts with an attribute or a
// parenthesis is comparisons joined by "&&" and "||", grouped by parentheses:
//   kMDItemFSContentChangeDate >= $time.today(-2)      (also <=, >, <, == and !=)
//   kMDItemLastUsedDate >= $time.today(-2)             (last used: the file's access time)
//   kMDItemContentTypeTree == "public.text"            (the file's type tree holds it; the
//                                                        quotes may be left out)
//   kMDItemContentTypeTree != "public.json"            (the tree holds no such type)
// A file's type tree comes from its extension (see type_tree); $time.today(-N) is the start of
// the local day N days before today. Any other query is words: a file answers when its name
// or its text holds every word, ignoring case. Exits 0 after printing, 1 with the reason for a
// comparison it cannot read.
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/text.h"
#include "platform/system/system_programs.h"

namespace {

namespace fs = std::filesystem;

struct Item {
  std::vector<std::string> types;
  double changed = 0;  // epoch seconds of the content's last change
  double used = 0;     // epoch seconds of the last read
};

// The Uniform Type Identifiers a file's extension conforms to, most specific first.
std::vector<std::string> type_tree(const fs::path& path) {
  static const std::vector<std::string> text{"public.text", "public.data", "public.content", "public.item"};
  static const std::vector<std::string> composite{"public.composite-content", "public.data", "public.content",
                                                  "public.item"};
  static const std::map<std::string, std::vector<std::string>> specific{
      {".txt", {"public.plain-text"}},
      {".text", {"public.plain-text"}},
      {".md", {"net.daringfireball.markdown", "public.plain-text"}},
      {".markdown", {"net.daringfireball.markdown", "public.plain-text"}},
      {".csv", {"public.comma-separated-values-text", "public.delimited-values-text"}},
      {".rtf", {"public.rtf"}},
      {".html", {"public.html"}},
      {".htm", {"public.html"}},
      {".json", {"public.json"}},
      {".xml", {"public.xml"}},
      {".yaml", {"public.yaml"}},
      {".yml", {"public.yaml"}},
      {".c", {"public.c-source", "public.source-code", "public.plain-text"}},
      {".h", {"public.c-header", "public.source-code", "public.plain-text"}},
      {".cpp", {"public.c-plus-plus-source", "public.source-code", "public.plain-text"}},
      {".py", {"public.python-script", "public.script", "public.source-code", "public.plain-text"}},
      {".js", {"com.netscape.javascript-source", "public.script", "public.source-code", "public.plain-text"}},
      {".sh", {"public.shell-script", "public.script", "public.source-code", "public.plain-text"}},
      {".swift", {"public.swift-source", "public.source-code", "public.plain-text"}},
  };
  static const std::map<std::string, std::string> images{
      {".png", "public.png"}, {".jpg", "public.jpeg"}, {".jpeg", "public.jpeg"},
      {".heic", "public.heic"}, {".gif", "com.compuserve.gif"}, {".tiff", "public.tiff"},
  };
  static const std::map<std::string, std::string> composites{
      {".pdf", "com.adobe.pdf"},
      {".doc", "com.microsoft.word.doc"},
      {".docx", "org.openxmlformats.wordprocessingml.document"},
      {".odt", "org.oasis-open.opendocument.text"},
      {".webarchive", "com.apple.webarchive"},
  };
  const std::string extension = base::text::lower(path.extension().string());
  if (auto it = specific.find(extension); it != specific.end()) {
    std::vector<std::string> tree = it->second;
    tree.insert(tree.end(), text.begin(), text.end());
    return tree;
  }
  if (auto it = images.find(extension); it != images.end())
    return {it->second, "public.image", "public.data", "public.content", "public.item"};
  if (auto it = composites.find(extension); it != composites.end()) {
    std::vector<std::string> tree{it->second};
    tree.insert(tree.end(), composite.begin(), composite.end());
    return tree;
  }
  return {"public.data", "public.item"};
}

double start_of_day(int days_back) {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  local.tm_hour = local.tm_min = local.tm_sec = 0;
  local.tm_mday -= days_back;
  local.tm_isdst = -1;
  return static_cast<double>(std::mktime(&local));
}

// A recursive-descent reader of the query, evaluated against one item at a time.
class Query {
 public:
  explicit Query(std::string text) : text_(std::move(text)) {
    // Read once against an empty item, so that a bad query fails before any file is looked at.
    Item none;
    item_ = &none;
    pos_ = 0;
    any();
    skip_space();
    if (pos_ != text_.size()) throw std::invalid_argument("unexpected text at " + std::to_string(pos_));
  }

  bool matches(const Item& item) {
    item_ = &item;
    pos_ = 0;
    return any();
  }

 private:
  void skip_space() {
    while (pos_ < text_.size() && std::isspace(static_cast<unsigned char>(text_[pos_]))) ++pos_;
  }
  bool take(std::string_view token) {
    skip_space();
    if (text_.compare(pos_, token.size(), token) != 0) return false;
    pos_ += token.size();
    return true;
  }

  bool any() {
    bool value = all();
    while (take("||")) value = all() || value;
    return value;
  }
  bool all() {
    bool value = term();
    while (take("&&")) value = term() && value;
    return value;
  }
  bool term() {
    if (take("(")) {
      bool value = any();
      if (!take(")")) throw std::invalid_argument("a parenthesis is not closed");
      return value;
    }
    return comparison();
  }

  std::string name() {
    skip_space();
    std::size_t start = pos_;
    while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_')) ++pos_;
    if (start == pos_) throw std::invalid_argument("an attribute name is missing at " + std::to_string(start));
    return text_.substr(start, pos_ - start);
  }

  std::string op() {
    for (const char* candidate : {"==", "!=", ">=", "<=", ">", "<"})
      if (take(candidate)) return candidate;
    throw std::invalid_argument("a comparison is missing at " + std::to_string(pos_));
  }

  // A value, quoted or bare ("public.content").
  std::string quoted() {
    skip_space();
    if (pos_ < text_.size() && text_[pos_] != '"') {
      std::size_t start = pos_;
      while (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) ||
                                     text_[pos_] == '.' || text_[pos_] == '-' || text_[pos_] == '_'))
        ++pos_;
      if (start == pos_) throw std::invalid_argument("a value is missing at " + std::to_string(start));
      return text_.substr(start, pos_ - start);
    }
    if (pos_ >= text_.size()) throw std::invalid_argument("a value is missing");
    std::size_t end = text_.find('"', pos_ + 1);
    if (end == std::string::npos) throw std::invalid_argument("a quoted value is not closed");
    std::string value = text_.substr(pos_ + 1, end - pos_ - 1);
    pos_ = end + 1;
    while (pos_ < text_.size() && std::isalpha(static_cast<unsigned char>(text_[pos_]))) ++pos_;  // cdw flags
    return value;
  }

  double time_value() {
    if (!take("$time.today")) throw std::invalid_argument("a date is given as $time.today(-N)");
    int days_back = 0;
    if (take("(")) {
      skip_space();
      std::size_t used = 0;
      days_back = -std::stoi(text_.substr(pos_), &used);
      pos_ += used;
      if (!take(")")) throw std::invalid_argument("$time.today( is not closed");
    }
    return start_of_day(days_back);
  }

  bool comparison() {
    const std::string attribute = name();
    const std::string how = op();
    if (attribute == "kMDItemContentTypeTree") {
      const std::string type = quoted();
      bool held = false;
      for (const auto& t : item_->types) held = held || t == type;
      if (how == "==") return held;
      if (how == "!=") return !held;
      throw std::invalid_argument("a type is compared with == or !=");
    }
    if (attribute == "kMDItemFSContentChangeDate" || attribute == "kMDItemLastUsedDate") {
      const double when = time_value();
      const double changed = attribute == "kMDItemLastUsedDate" ? item_->used : item_->changed;
      if (how == "==") return changed == when;
      if (how == "!=") return changed != when;
      if (how == ">=") return changed >= when;
      if (how == "<=") return changed <= when;
      if (how == ">") return changed > when;
      return changed < when;
    }
    throw std::invalid_argument("this simulated Spotlight has no attribute " + attribute);
  }

  std::string text_;
  std::size_t pos_ = 0;
  const Item* item_ = nullptr;
};

// A query of words rather than comparisons.
bool comparisons(const std::string& query) {
  const std::string text = base::text::strip(query);
  return text.starts_with("kMDItem") || text.starts_with("(");
}

// Files larger than this are found by name alone: their text would not fit in memory well, and
// such files are media rather than text.
constexpr off_t WORDS_READ_LIMIT = 16 << 20;

// Whether the file's name or its text holds every word, ignoring case.
bool holds_words(const fs::path& path, off_t size, const std::vector<std::string>& words) {
  const std::string name = base::text::casefold(path.filename().string());
  std::optional<std::string> text;
  for (const auto& word : words) {
    if (name.find(word) != std::string::npos) continue;
    if (!text)
      text = size > WORDS_READ_LIMIT
                 ? std::string()
                 : base::text::casefold(base::text::valid_utf8(base::files::read(path).value_or("")));
    if (text->find(word) == std::string::npos) return false;
  }
  return true;
}

int usage() {
  std::fprintf(stderr, "usage: mdfind -onlyin <folder> <query>\n");
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("mdfind", args);
  if (args.size() != 3 || args[0] != "-onlyin") return usage();
  std::optional<Query> query;
  const std::vector<std::string> words = base::text::split_ws(base::text::casefold(args[2]));
  if (comparisons(args[2])) {
    try {
      query.emplace(args[2]);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "mdfind: the query cannot be read: %s\n", e.what());
      return 1;
    }
  } else if (words.empty()) {
    return 0;
  }
  std::error_code ec;
  fs::recursive_directory_iterator it(args[1], fs::directory_options::skip_permission_denied, ec);
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_symlink(ec)) {
      it.disable_recursion_pending();
      continue;
    }
    struct stat st {};
    if (!it->is_regular_file(ec) || ::stat(it->path().c_str(), &st) != 0) continue;
    if (!query) {
      if (holds_words(it->path(), st.st_size, words)) std::printf("%s\n", it->path().c_str());
      continue;
    }
    Item item{type_tree(it->path()), static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9,
              static_cast<double>(st.st_atim.tv_sec) + st.st_atim.tv_nsec / 1e9};
    if (query->matches(item)) std::printf("%s\n", it->path().c_str());
  }
  return 0;
}
