#pragma once
// The user's own files through the Spotlight index: recentFiles lists those opened or changed
// in the last days, findFiles finds files by name or content, or reads one found earlier part
// by part. One path filter keeps both to the user's documents under the home folder.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "vimbry/tools.h"

namespace vimbry::places {

struct RecentFilesArguments {
  std::optional<long long> days;
  std::optional<std::string> search;
  static platform::fm::GenerationSchema schema();
  static RecentFilesArguments from(const platform::fm::GeneratedContent& content);
};

struct FindFilesArguments {
  std::string query;
  std::optional<std::string> read;
  std::optional<long long> readFrom;  // "from": a member may not share the name of from()
  static platform::fm::GenerationSchema schema();
  static FindFilesArguments from(const platform::fm::GeneratedContent& content);
};

class FindFiles : public ToolOf<FindFilesArguments> {
 public:
  // Path fragments that exclude a path ("/." every hidden file or folder).
  static constexpr std::array<std::string_view, 8> skipped{
      "/.", "/Library/", "/node_modules/", "/site-packages/", "/venv/", "/.build/", "/DerivedData/", "/__pycache__/"};
  // The folders under the home folder's Library where the user's cloud files are.
  static constexpr std::array<std::string_view, 2> clouds{"/Library/Mobile Documents/", "/Library/CloudStorage/"};

  // Whether the path, as written, may be listed or read: under the home folder, through no
  // skipped fragment ("/Library/" aside inside a cloud folder). Reads the home folder each time.
  static bool allowed(std::string_view path);

  // Where the path leads when it and, for a file that is there, its real path (links
  // followed) are both allowed; none otherwise. A link under the home folder that leads out of
  // it, into Library or into a hidden folder is refused this way. A path where nothing is
  // passes as written.
  static std::optional<std::string> admitted(std::string_view path);

  std::string name() const override { return "findFiles"; }
  std::string description() const override {
    return "Find files and documents on the user's Mac by their name or the words in them, newest first; or read one "
           "found";
  }
  using ToolOf::call;
  std::string call(const FindFilesArguments& arguments) override;
};

class RecentFiles : public ToolOf<RecentFilesArguments> {
 public:
  std::string name() const override { return "recentFiles"; }
  std::string description() const override {
    return "Files the user opened or changed in the last days, newest first: documents, PDFs, downloads, code. For "
           "\"which files did I change today?\", \"the file I worked on yesterday\", \"what did I download?\"";
  }
  using ToolOf::call;
  std::string call(const RecentFilesArguments& arguments) override;
};

}  // namespace vimbry::places
