#pragma once
// A home folder a benchmark fills once and keeps for the rest of the program's run. The program
// ends without destroying its statics (bench/main.cpp), which left every such home behind (the
// memory's stores, 1.7 GB at their largest): a helper removes the folder once the program is gone,
// however it ends, as its input closes with the program.
#include <stdlib.h>

#include <filesystem>
#include <string_view>

#include "base/process.h"
#include "testing/fixtures/temp_home_folder.h"

namespace bench {

class LastingHome {
 public:
  explicit LastingHome(std::string_view prefix) : home_(prefix), remover_(removing(home_.path())) {}

  const std::filesystem::path& path() const { return home_.path(); }
  // Other benchmarks of the program point HOME elsewhere: each benchmark enters its own.
  void enter() const { ::setenv("HOME", home_.path().c_str(), 1); }

 private:
  static base::ProcessOptions removing(const std::filesystem::path& folder) {
    base::ProcessOptions options;
    options.argv = {"/bin/sh", "-c", "read ignored; rm -rf -- \"$0\"", folder.string()};
    return options;
  }

  testing::TempHome home_;
  base::Child remover_;
};

}  // namespace bench
