// A file's text by its kind: PDFs through PDFKit, documents through textutil, the rest as
// UTF-8 unless it is binary.
#include "mac/file_text.h"

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/process.h"
#include "mac/local_data_test_fixture.h"
#include "platform/system/sim_dir.h"
#include "testing/pdf_files.h"

namespace mac {
namespace {

namespace fs = std::filesystem;

class FileText : public testing::LocalDataTest {
 protected:
  fs::path file(const std::string& name, const std::string& bytes) {
    const fs::path path = home.path() / "Documents" / name;
    fs::create_directories(path.parent_path());
    base::files::write_atomic(path, bytes);
    return path;
  }
  // A Word document made from a page by pandoc, as a word processor would save it.
  fs::path word_document(const std::string& name, const std::string& html) {
    const fs::path page = file(name + ".html", html);
    const fs::path path = home.path() / "Documents" / name;
    base::ProcessOptions options;
    options.argv = {"pandoc", "-f", "html", "-o", path.string(), page.string()};
    EXPECT_TRUE(base::run_process(options, {}, 120).ok());
    return path;
  }
};

TEST_F(FileText, EachKindIsReadByItsReader) {
  struct Case {
    fs::path path;
    std::optional<std::string> holds;  // none: the file gives nothing
  };
  const std::string eight_thousand(8000, 'a');
  const Case cases[] = {
      {file("scan.pdf", ::testing::hand_made_pdf({"Quarterly figures"})), "Quarterly figures"},
      {word_document("letter.docx", "<p>Dear Dana, \xd7\xa9\xd7\x9c\xd7\x95\xd7\x9d</p>"), "Dear Dana, שלום"},
      {file("memo.RTF", R"({\rtf1\ansi{\fonttbl\f0 Helvetica;}\f0 Memo in \b RTF\b0\par})"), "Memo in RTF"},
      {file("page.html", "<html><body><h1>Title</h1><p>Fish &amp; chips</p></body></html>"), "Fish & chips"},
      {file("notes.txt", "plain notes\n"), "plain notes\n"},
      {file("binary.dat", std::string("abc\0def", 7)), std::nullopt},
      {file("late_zero.log", eight_thousand + std::string(1, '\0') + "tail"), eight_thousand},
      {file("latin1.txt", "caf\xe9 ok"), "caf\xef\xbf\xbd ok"},
      {file("broken.pdf", "%PDF-1.4 not really"), std::nullopt},
      {file("saved.webarchive", "bplist00"), std::nullopt},
      {home.path() / "Documents" / "missing.txt", std::nullopt},
  };
  for (const Case& c : cases) {
    auto text = _file_text(c.path);
    if (!c.holds) {
      EXPECT_EQ(text, std::nullopt) << c.path;
      continue;
    }
    ASSERT_TRUE(text.has_value()) << c.path;
    EXPECT_NE(text->find(*c.holds), std::string::npos) << c.path << " gave " << *text;
  }
  bool webarchive_logged = false, missing_logged = false;
  for (const auto& line : log) {
    webarchive_logged |= line.starts_with("Could not read " + (home.path() / "Documents/saved.webarchive").string() + ": ");
    missing_logged |= line.starts_with("Could not read " + (home.path() / "Documents/missing.txt").string() + ": ");
  }
  EXPECT_TRUE(webarchive_logged) << "textutil refuses a web archive";
  EXPECT_TRUE(missing_logged);
}

TEST_F(FileText, AConverterThatHangsGivesNothingAfterItsTime) {
  const fs::path hanging = home.path() / "hanging-textutil";
  base::files::write_atomic(hanging, "#!/bin/sh\nexec sleep 60\n", 0700);
  base::files::make_private_dir(platform::sim_dir());
  base::files::write_atomic(platform::sim_dir() / "programs.json",
                            base::dump(base::Json{{"/usr/bin/textutil", hanging.string()}}));
  const fs::path document = file("slow.docx", "PK");

  EXPECT_EQ(_file_text(document, 0.5), std::nullopt);
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0], "Could not read " + document.string() + ": textutil did not answer in 0.5 seconds");
}

}  // namespace
}  // namespace mac
