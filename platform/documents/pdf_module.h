#pragma once
// The PDF reader is a module of its own (pdf_reader.so among the built resources), opened at the
// first PDF the program reads: poppler and the twenty libraries it brings (NSS, OpenJPEG, lcms,
// TIFF, WebP...) cost each start of the helper their mapping and symbol lookups, and few of its
// runs read a PDF. Both sides are built by the same tree, so the table the module hands out is
// plain C++.
#include <filesystem>
#include <string>
#include <vector>

namespace platform::pdf {

struct Document;  // an opened document, the module's own

struct Module {
  // The document read in place from the bytes, which must outlive it; null when the library
  // cannot open them.
  Document* (*open)(const char* data, int size);
  void (*close)(Document* document);
  bool (*is_locked)(const Document* document);
  // Each page's text in UTF-8 as the library lays it out, a page it cannot make left out.
  std::vector<std::string> (*page_texts)(const Document* document);
};

// The module's file among the built resources, and the one entry point it exports.
inline constexpr const char* MODULE_FILE = "pdf_reader.so";
inline constexpr const char* MODULE_ENTRY = "orvessa_pdf_module";
using ModuleEntry = const Module* (*)();

// The module at that path; throws std::runtime_error "cannot open the PDF reader: ..." when it
// cannot be opened or lacks its entry point.
const Module& open_module(const std::filesystem::path& file);

// The built resources' module, opened by the first caller; throws as open_module does.
const Module& module();

}  // namespace platform::pdf
