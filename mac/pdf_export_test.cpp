// Pages and documents printed to PDF files on the main thread, read back with PDFKit.
#include "mac/pdf_export.h"

#include <gtest/gtest.h>

#include <thread>

#include "base/files.h"
#include "mac/test_desktop.h"
#include "platform/documents/pdf_document.h"
#include "testing/eventually.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

class PdfExport : public testing::DesktopTest {
 protected:
  // The message of what fn threw, or "" when it threw nothing.
  template <class F>
  static std::string error_of(F fn) {
    try {
      fn();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }
  static std::string text_of(const fs::path& pdf) {
    auto bytes = base::files::read(pdf).value_or("");
    EXPECT_TRUE(bytes.starts_with("%PDF-")) << pdf;
    auto document = platform::PDFDocument::with_data(bytes);
    return document ? document->string() : "";
  }
  fs::path in_home(const std::string& name) const { return home.path() / name; }
};

TEST_F(PdfExport, APageIsPrintedWithItsHebrewAndEnglishText) {
  start_main_thread();
  const fs::path pdf = in_home("page.pdf");
  html_pdf("<html><body><h1>Weekly report</h1><p dir=\"rtl\">\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d</p></body></html>",
           pdf.string());
  const std::string text = text_of(pdf);
  EXPECT_NE(text.find("Weekly report"), std::string::npos) << text;
  EXPECT_NE(text.find("\xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d"), std::string::npos) << text;
}

TEST_F(PdfExport, ADocumentIsImportedAndPrinted) {
  start_main_thread();
  const fs::path rtf = in_home("memo.rtf");
  base::files::write_atomic(rtf, R"({\rtf1\ansi{\fonttbl\f0 Helvetica;}\f0 Memo for \b Monday\b0\par})");
  const fs::path pdf = in_home("memo.pdf");
  export_document_pdf(rtf.string(), pdf.string());
  EXPECT_NE(text_of(pdf).find("Memo for Monday"), std::string::npos);

  EXPECT_EQ(error_of([&] { export_document_pdf(rtf.string(), in_home("no/such/folder/memo.pdf").string()); }),
            EXPORT_NOT_WRITTEN);
}

TEST_F(PdfExport, AnUnknownFormatFailsWithTheImportersDescription) {
  start_main_thread();
  const fs::path odd = in_home("drawing.sketch");
  base::files::write_atomic(odd, "binary");
  EXPECT_EQ(error_of([&] { export_document_pdf(odd.string(), in_home("drawing.pdf").string()); }),
            "The file “drawing.sketch” couldn’t be opened because it isn’t in the correct format.");
  EXPECT_FALSE(fs::exists(in_home("drawing.pdf")));
}

TEST_F(PdfExport, AnEmptyPageWritesNothing) {
  start_main_thread();
  EXPECT_EQ(error_of([&] { html_pdf("", in_home("empty.pdf").string()); }), PDF_NOT_WRITTEN);
  EXPECT_FALSE(fs::exists(in_home("empty.pdf")));
}

TEST_F(PdfExport, AMainThreadBusyPastHalfAMinuteWritesNothing) {
  auto clock = use_test_clock();  // the main thread never answers: nothing runs its loop
  auto waited = [&](auto operation) {
    std::string error;
    std::thread caller([&] { error = error_of(operation); });
    while (clock->waiters() == 0) std::this_thread::yield();
    clock->advance(PDF_TIMEOUT - 1);
    EXPECT_TRUE(::testing::eventually([&] { return clock->waiters() == 1; }))
        << "still waiting within the half minute";
    clock->advance(1);
    caller.join();
    return error;
  };
  EXPECT_EQ(waited([&] { html_pdf("<p>late</p>", in_home("late.pdf").string()); }), PDF_NOT_WRITTEN);
  EXPECT_EQ(waited([&] { export_document_pdf(in_home("a.txt").string(), in_home("b.pdf").string()); }),
            EXPORT_NOT_WRITTEN);
}

}  // namespace
}  // namespace mac
