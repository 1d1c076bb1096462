// Libraries opened at their first use: entry points found with their declared types, and a
// library or an entry point that is missing told by name.
#include "base/shared_library.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

namespace base {
namespace {

TEST(SharedLibrary, LooksEntryPointsUpWithTheirDeclaredTypes) {
  SharedLibrary c("libc.so.6", "the C library");
  decltype(&::strlen) length = nullptr;
  c.look_up("strlen", length);
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("seven!!"), 7u);
}

TEST(SharedLibrary, MissingLibraryOrEntryPointIsToldByName) {
  try {
    SharedLibrary missing("libnot-a-library-here.so.1", "the speller");
    FAIL() << "opened a library that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(std::strstr(e.what(), "cannot open the speller: "), e.what());
    EXPECT_NE(std::strstr(e.what(), "libnot-a-library-here.so.1"), nullptr) << e.what();
  }
  SharedLibrary c("libc.so.6", "the C library");
  decltype(&::strlen) length = nullptr;
  try {
    c.look_up("no_such_function_anywhere", length);
    FAIL() << "found an entry point that does not exist";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "the C library has no no_such_function_anywhere");
  }
}

}  // namespace
}  // namespace base
