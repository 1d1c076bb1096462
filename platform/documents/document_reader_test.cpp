// Documents read as styled text: each kind the reader knows, told by name or by its bytes,
// and files it does not read.
#include "platform/documents/document_reader.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/files.h"
#include "base/process.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

class DocumentReader : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = base::files::create_private_temp_dir(fs::temp_directory_path(), "documents-"); }
  void TearDown() override { fs::remove_all(dir_); }

  std::string file(const std::string& name, std::string_view bytes) {
    base::files::write_atomic(dir_ / name, bytes);
    return (dir_ / name).string();
  }
  static std::optional<std::string> text(const std::string& path) {
    std::optional<AttributedString> read = read_document(path);
    if (!read) return std::nullopt;
    return read->string();
  }

  fs::path dir_;
};

TEST_F(DocumentReader, EachKindGivesItsPlainText) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string expected;
  };
  const std::vector<Case> cases{
      {"notes.txt", "Contract with Dana\nשלום", "Contract with Dana\nשלום"},
      {"bom.txt", "\xEF\xBB\xBFplain", "plain"},
      {"wide.txt", std::string("\xFF\xFEh\0i\0", 6), "hi"},
      {"letter.rtf", R"({\rtf1\ansi{\fonttbl{\f0 Helvetica;}}\f0 Dear \b Dana\b0 ,\par Signed \u1513?\u1500?\u1493?\u1501?})", "Dear Dana,\nSigned שלום"},
      // Told by its bytes, whatever the name says.
      {"letter.doc.txt", R"({\rtf1\ansi Hidden rich text})", "Hidden rich text"},
      {"page.html", "<html><head><style>p{}</style><script>var x=1</script></head><body><p>Invoice 42</p></body></html>",
       "Invoice 42\n"},
      {"saved", "<!DOCTYPE html><p>Saved page</p>", "Saved page\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(text(file(c.name, c.bytes)), c.expected) << c.name;
}

TEST_F(DocumentReader, WordProcessorDocumentsAreRead) {
  const std::string source = file("source.md", "Quarterly report\n");
  base::ProcessOptions options;
  options.argv = {"pandoc", source, "-o", (dir_ / "report.docx").string()};
  ASSERT_TRUE(base::run_process(options, {}, 60).ok());
  EXPECT_EQ(text((dir_ / "report.docx").string()), "Quarterly report\n");
}

TEST_F(DocumentReader, FilesItDoesNotKnowOrCannotOpenAreNotRead) {
  EXPECT_EQ(text(file("photo.png", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16))), std::nullopt);
  EXPECT_EQ(text(file("latin1.txt", "caf\xE9")), std::nullopt);
  EXPECT_EQ(text(file("broken.docx", "not a zip")), std::nullopt);
  EXPECT_EQ(text((dir_ / "missing.txt").string()), std::nullopt);
  EXPECT_EQ(text(dir_.string()), std::nullopt);
}

}  // namespace
}  // namespace platform
