#include "agent/documents.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <filesystem>

#include "base/files.h"
#include "platform/system/test_sim_dir.h"
#include "testing/fake_backend.h"
#include "testing/fixtures/temp_home.h"

namespace agent {
namespace {

namespace fs = std::filesystem;

class Documents : public platform::SimDirTest {
 protected:
  void SetUp() override {
    SimDirTest::SetUp();
    fake = std::make_shared<testing::FakeBackend>();
    core::set_backend(fake);
  }
  void TearDown() override {
    core::set_backend(nullptr);
    SimDirTest::TearDown();
  }
  std::string made(const std::string& kind, const std::string& name, const std::string& content = "") {
    return fs::path(make_document(kind, name, content)).filename().string();
  }
  static std::string error_of(const std::string& kind, const std::string& name = "x") {
    try {
      make_document(kind, name, "text");
    } catch (const std::invalid_argument& e) {
      return e.what();
    }
    return "(made)";
  }

  testing::TempHome home;
  std::shared_ptr<testing::FakeBackend> fake;
};

TEST_F(Documents, KindsAreReadLeniently) {
  EXPECT_EQ(error_of("xlsx"), "No xlsx: one of docx, pdf, rtf, html, csv, md, txt");
  EXPECT_EQ(error_of(""), "No : one of docx, pdf, rtf, html, csv, md, txt");
  fake->lack(core::Op::html_pdf);
  EXPECT_EQ(error_of("pdf"), "No pdf: one of docx, pdf, rtf, html, csv, md, txt");
  EXPECT_EQ(made(" .TXT ", "Notes"), "Notes.txt");
  EXPECT_FALSE(fs::exists(FILES_DIR() / "x.pdf")) << "a refused kind leaves nothing behind";
}

TEST_F(Documents, NamesBecomeSafeFileNames) {
  const struct {
    const char* name;
    const char* file;
  } cases[] = {
      {"Q3: plan/draft", "Q3- plan-draft.md"},
      {" . . .. ", "Document.md"},
      {"", "Document 2.md"},
      {"a<>|b\\c", "a-b-c.md"},
      {"..hidden.", "hidden.md"},
      {"תוכנית: רבעון", "תוכנית- רבעון.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(made("md", c.name), c.file) << c.name;
  EXPECT_EQ(made("md", std::string(100, 'x')), std::string(80, 'x') + ".md");
}

TEST_F(Documents, ATakenNameMovesOnToTheNextNumber) {
  EXPECT_EQ(made("txt", "Plan"), "Plan.txt");
  EXPECT_EQ(made("txt", "Plan"), "Plan 2.txt");
  // Something else took the third name meanwhile, even a link to nowhere: it is left alone.
  fs::create_symlink("/nowhere", FILES_DIR() / "Plan 3.txt");
  EXPECT_EQ(made("txt", "Plan"), "Plan 4.txt");
  EXPECT_EQ(made("csv", "Plan"), "Plan.csv");
}

TEST_F(Documents, OnlyCsvStartsWithTheByteOrderMark) {
  for (const char* kind : {"csv", "md", "txt"}) {
    const auto path = make_document(kind, "Table", "a,b\n1,2\n");
    EXPECT_EQ(base::files::read(path), std::string(kind == std::string("csv") ? "\xEF\xBB\xBF" : "") + "a,b\n1,2\n")
        << kind;
  }
}

TEST_F(Documents, HtmlIsTheStyledPageOfTheMarkdown) {
  const auto page = base::files::read(make_document("html", "Report", "# Title\n\n**bold**"));
  ASSERT_TRUE(page);
  EXPECT_EQ(page->rfind("<!doctype html><meta charset=utf-8><style>body{font:12pt -apple-system,"
                        "Helvetica;unicode-bidi:plaintext}", 0),
            0u);
  EXPECT_NE(page->find("<body dir=auto><h1>Title</h1>"), std::string::npos) << *page;
  EXPECT_NE(page->find("<b>bold</b>"), std::string::npos) << *page;
  EXPECT_EQ(page->substr(page->size() - 7), "</body>");
}

TEST_F(Documents, WordAndRtfComeFromTheConverter) {
  const std::string docx = make_document(".DOCX", "Letter", "# Dear Dana\n\nשלום");
  EXPECT_EQ(fs::path(docx).filename(), "Letter.docx");
  int error = 0;
  zip_t* z = zip_open(docx.c_str(), ZIP_RDONLY, &error);
  ASSERT_NE(z, nullptr) << "a Word file is a zip archive";
  EXPECT_GE(zip_name_locate(z, "word/document.xml", 0), 0);
  zip_discard(z);

  const auto rtf = base::files::read(make_document("rtf", "Letter", "Dear Dana"));
  ASSERT_TRUE(rtf);
  EXPECT_EQ(rtf->rfind("{\\rtf", 0), 0u) << rtf->substr(0, 40);
}

TEST_F(Documents, AConverterThatFailsSaysWhyAndLeavesNoFile) {
  const fs::path fake_textutil = dir / "textutil";
  base::files::write_atomic(fake_textutil, "#!/bin/sh\ncat >/dev/null\necho ' bad page ' >&2\nexit 3\n", 0700);
  base::files::write_atomic(dir / "programs.json",
                            R"({"/usr/bin/textutil": ")" + fake_textutil.string() + R"("})");
  EXPECT_EQ(error_of("docx", "Letter"), "bad page");
  base::files::write_atomic(fake_textutil, "#!/bin/sh\ncat >/dev/null\nexit 4\n", 0700);
  EXPECT_EQ(error_of("rtf", "Letter"), "textutil failed: 4");
  EXPECT_TRUE(fs::is_empty(FILES_DIR()));
}

TEST_F(Documents, AFolderThatCannotBeMadeIsASystemError) {
  base::files::write_atomic(FILES_DIR(), "a file where the folder goes");
  EXPECT_THROW(make_document("txt", "Plan", "text"), std::system_error);
  EXPECT_EQ(base::files::read(FILES_DIR()), "a file where the folder goes");
}

TEST_F(Documents, PdfIsRenderedByTheBackEnd) {
  fake->script<void(const std::string&, const std::string&)>(
      core::Op::html_pdf, [](const std::string& page, const std::string& path) {
        base::files::write_atomic(path, "%PDF " + std::to_string(page.size()));
      });
  const auto path = make_document("pdf", "Plan", "text");
  EXPECT_EQ(fs::path(path).filename(), "Plan.pdf");
  const auto calls = fake->calls_of("html_pdf");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0][1], path);
  EXPECT_EQ(base::files::read(path), "%PDF " + std::to_string(calls[0][0].get<std::string>().size()));

  fake->script<void(const std::string&, const std::string&)>(
      core::Op::html_pdf, [](const std::string&, const std::string&) {
        throw std::runtime_error("The PDF was not written");
      });
  EXPECT_THROW(make_document("pdf", "Plan", "text"), std::runtime_error);
  EXPECT_FALSE(fs::exists(FILES_DIR() / "Plan 2.pdf"));
}

}  // namespace
}  // namespace agent
