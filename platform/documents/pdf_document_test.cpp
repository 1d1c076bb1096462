// PDF documents: text page by page, locked documents, and bytes that are no PDF.
#include "platform/documents/pdf_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "base/files.h"
#include "platform/documents/pdf_module.h"
#include "testing/pdf_files.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class PdfFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = base::files::create_private_temp_dir(fs::temp_directory_path(), "pdf-");
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PdfFiles, TextOfEveryPageInOrder) {
  auto document = PDFDocument::with_data(testing::hand_made_pdf({"First page (one)", "Second"}));
  ASSERT_TRUE(document);
  EXPECT_FALSE(document->is_locked());
  const std::string text = document->string();
  EXPECT_NE(text.find("First page (one)"), std::string::npos) << text;
  EXPECT_LT(text.find("First page"), text.find("Second")) << text;
  EXPECT_EQ(text, "First page (one)\nSecond\n");
}

TEST_F(PdfFiles, ALockedDocumentShowsNoText) {
  const fs::path plain = dir_ / "plain.pdf", locked = dir_ / "locked.pdf";
  base::files::write_atomic(plain, testing::hand_made_pdf({"Secret plans"}));
  testing::qpdf({"--encrypt", "user-pw", "owner-pw", "256", "--", plain, locked});
  auto document = PDFDocument::with_data(base::files::read(locked).value());
  ASSERT_TRUE(document);
  EXPECT_TRUE(document->is_locked());
  EXPECT_EQ(document->string(), "");
}

TEST_F(PdfFiles, APageWithoutTextAndBytesThatAreNoPdf) {
  const fs::path empty = dir_ / "empty.pdf";
  testing::qpdf({"--empty", empty});
  auto document = PDFDocument::with_data(base::files::read(empty).value());
  ASSERT_TRUE(document);
  EXPECT_EQ(document->string(), "");
  auto blank = PDFDocument::with_data(testing::hand_made_pdf({"", ""}));
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->string(), "") << "pages without text";

  EXPECT_FALSE(PDFDocument::with_data(""));
  EXPECT_FALSE(PDFDocument::with_data("plain text, no PDF at all"));
  std::string cut = testing::hand_made_pdf({"x"});
  EXPECT_FALSE(PDFDocument::with_data(cut.substr(0, 8)));
}

// The reader is opened at the first PDF; where its module is missing, the error says so.
TEST_F(PdfFiles, AMissingReaderIsToldByName) {
  try {
    pdf::open_module(dir_ / pdf::MODULE_FILE);
    FAIL() << "opened a reader that is not there";
  } catch (const std::runtime_error& e) {
    const std::string what = e.what();
    EXPECT_EQ(what.rfind("cannot open the PDF reader: ", 0), 0u) << what;
    EXPECT_NE(what.find((dir_ / pdf::MODULE_FILE).string()), std::string::npos) << what;
  }
}

}  // namespace
}  // namespace platform
