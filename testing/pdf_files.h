#pragma once
// PDF files for tests: written by hand (one line of Helvetica text per page), or made by the
// system's qpdf (an empty document, an encrypted copy). Header-only, so that the stand-in
// platform's tests use it without the fixtures' library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process.h"

namespace testing {

// A well-formed PDF whose pages show the given ASCII lines.
inline std::string hand_made_pdf(const std::vector<std::string>& pages) {
  std::vector<std::string> objects;
  std::string kids;
  const std::size_t font = 3 + 2 * pages.size();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    std::string line;
    for (char c : pages[i]) {
      if (c == '(' || c == ')' || c == '\\') line += '\\';
      line += c;
    }
    const std::string content = "BT /F1 24 Tf 72 700 Td (" + line + ") Tj ET";
    const std::size_t page = 3 + 2 * i;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents " +
                      std::to_string(page + 1) + " 0 R /Resources << /Font << /F1 " +
                      std::to_string(font) + " 0 R >> >> >>");
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  }
  objects.insert(objects.begin(), "<< /Type /Pages /Kids [" + kids + "] /Count " +
                                      std::to_string(pages.size()) + " >>");
  objects.insert(objects.begin(), "<< /Type /Catalog /Pages 2 0 R >>");
  objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");

  std::string pdf = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  for (std::size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string digits = std::to_string(offset);
    pdf += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

// Runs qpdf with the arguments; a failed run fails the test.
inline void qpdf(std::vector<std::string> arguments) {
  base::ProcessOptions options;
  options.argv = std::move(arguments);
  options.argv.insert(options.argv.begin(), "qpdf");
  base::ProcessResult run = base::run_process(options, {}, 60);
  ASSERT_TRUE(run.ok()) << "qpdf failed: " << run.err;
}

}  // namespace testing
