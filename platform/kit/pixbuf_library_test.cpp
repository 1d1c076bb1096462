// Pictures are read with GdkPixbuf opened at the first read: a picture read back as it was
// drawn, and a library that cannot be opened told by name.
#include "platform/kit/pixbuf_library.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/kit/image.h"

namespace platform {
namespace {

TEST(PixbufLibrary, APictureDrawnIsReadBackWhole) {
  Bitmap drawn(3, 2);
  auto solid = Image::make({1, 1});
  solid->representations.push_back({1, 1, {200, 10, 20, 255}});
  drawn.draw(*solid);
  std::shared_ptr<Image> read = Image::from_data(drawn.png());
  ASSERT_TRUE(read);
  EXPECT_EQ(read->size.width, 3);
  EXPECT_EQ(read->size.height, 2);
  const ImageRep* rep = read->best_representation();
  ASSERT_NE(rep, nullptr);
  EXPECT_EQ(rep->rgba, drawn.rep().rgba);
  EXPECT_FALSE(Image::from_data("no picture at all"));
}

TEST(PixbufLibrary, AMissingLibraryIsToldByName) {
  try {
    open_pixbuf("libgdk_pixbuf-missing.so.0");
    FAIL() << "opened a library that is not there";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("cannot open GdkPixbuf: ", 0), 0u) << what;
    EXPECT_NE(what.find("libgdk_pixbuf-missing.so.0"), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace platform
