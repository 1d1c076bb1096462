#pragma once
// The gallery of the program's windows: each picture a test draws of a window is written into
// pictures/ of the build folder, for a person to look at, and its layout is checked: a text drawn
// over another or over a control, or cut short, fails the test.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/files.h"
#include "build_paths.h"
#include "platform/pictures/picture_layout.h"

namespace testing {

inline void add_to_gallery(const std::string& file_name,
                           const platform::pictures::Picture& picture) {
  const auto folder = std::filesystem::path(ORVESSA_BINARY_DIR) / "pictures";
  base::files::make_dirs(folder);
  base::files::write_atomic(folder / file_name, picture.png, 0644);
  for (const auto& fault : platform::pictures::layout_faults(picture.record))
    ADD_FAILURE() << file_name << ": " << fault;
}

}  // namespace testing
