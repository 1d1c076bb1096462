// textutil, the simulated Mac's: converts documents between formats with pandoc, and reads
// documents' text with Debian's converters (platform/documents/document_converters.h).
//   textutil -convert <docx|rtf|html|odt|txt> [-stdin] [-format <html|docx|odt>]
//            [-inputencoding UTF-8] [-output <path> | -stdout] [file ...]
// Reads the input from standard input with -stdin, else from each file named; writes to
// -output, or to standard output with -stdout, else beside each input file with the new
// extension. The text (-convert txt) of a file is read from .doc, .docx, .rtf, .rtfd, .odt,
// .html and .htm documents; a web archive is refused. Exits 0 when every document was
// written, else 1 with the reason on standard error.
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/process.h"
#include "base/text.h"
#include "platform/documents/document_converters.h"
#include "platform/system/system_programs.h"

namespace {

const std::map<std::string, std::string> WRITERS = {
    {"docx", "docx"}, {"rtf", "rtf"}, {"html", "html"}, {"odt", "odt"}, {"txt", "plain"}};
const std::map<std::string, std::string> READERS = {
    {"html", "html"}, {"docx", "docx"}, {"odt", "odt"}};

int fail(const std::string& message) {
  std::fprintf(stderr, "textutil: %s\n", message.c_str());
  return 1;
}

struct Request {
  std::string to;
  std::optional<std::string> from;
  bool from_stdin = false;
  bool to_stdout = false;
  std::optional<std::string> output;
  std::vector<std::string> files;
};

// The reason the arguments make no request, or none.
std::optional<std::string> parse(const std::vector<std::string>& args, Request& r) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "-convert" || a == "-format" || a == "-inputencoding" || a == "-output") {
      auto v = value();
      if (!v) return a + " needs a value";
      if (a == "-convert") r.to = base::text::lower(*v);
      if (a == "-format") r.from = base::text::lower(*v);
      if (a == "-output") r.output = *v;
      if (a == "-inputencoding" && base::text::lower(*v) != "utf-8")
        return "only UTF-8 input is read, not " + *v;
    } else if (a == "-stdin") {
      r.from_stdin = true;
    } else if (a == "-stdout") {
      r.to_stdout = true;
    } else if (!a.empty() && a[0] == '-') {
      return "unknown option " + a;
    } else {
      r.files.push_back(a);
    }
  }
  if (!WRITERS.count(r.to)) return "-convert needs one of docx, rtf, html, odt, txt";
  if (r.from && !READERS.count(*r.from)) return "cannot read the format " + *r.from;
  if (r.from_stdin ? !r.files.empty() : r.files.empty())
    return "give either -stdin or the files to convert";
  if (r.output && r.files.size() > 1) return "-output takes one input";
  if (r.output && r.to_stdout) return "give either -output or -stdout";
  if (r.to_stdout) r.output = "-";
  if (r.from_stdin && !r.output) return "-stdin needs -output or -stdout";
  return std::nullopt;
}

// Converts one document with pandoc; the reason it failed, or none.
std::optional<std::string> convert(const Request& r, const std::string& from,
                                   const std::optional<std::string>& file,
                                   const std::string& output, const std::string& input) {
  base::ProcessOptions options;
  options.argv = {"pandoc", "--standalone", "-f", READERS.at(from), "-t", WRITERS.at(r.to),
                  "-o", output};
  if (file) options.argv.push_back(*file);
  base::ProcessResult result;
  try {
    result = base::run_process(options, input);
  } catch (const base::ProcessError& e) {
    return std::string("pandoc cannot run: ") + e.what();
  }
  if (result.ok()) {
    if (output == "-") std::fwrite(result.out.data(), 1, result.out.size(), stdout);
    return std::nullopt;
  }
  std::string err = base::text::strip(base::text::valid_utf8(result.err));
  return err.empty() ? "pandoc failed with status " + std::to_string(result.exit_code) : err;
}

}  // namespace

// A file's text, through the converter of its kind, written where asked; the reason it failed,
// or none.
std::optional<std::string> convert_to_text(const std::string& file, const std::string& output) {
  std::string text;
  try {
    text = platform::documents::text_of(file);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  if (output == "-") {
    std::fwrite(text.data(), 1, text.size(), stdout);
    return std::nullopt;
  }
  try {
    base::files::write_atomic(output, text, 0644);
  } catch (const std::exception& e) {
    return std::string(e.what());
  }
  return std::nullopt;
}

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  platform::record_program_run("textutil", args);
  Request r;
  if (auto problem = parse(args, r)) return fail(*problem);
  if (r.from_stdin) {
    std::string input;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, stdin)) > 0;) input.append(buf, n);
    if (auto problem = convert(r, r.from.value_or("html"), std::nullopt, *r.output, input))
      return fail(*problem);
    return 0;
  }
  for (const std::string& file : r.files) {
    const std::filesystem::path path(file);
    if (r.to == "txt" && !r.from) {
      const std::string output =
          r.output.value_or(std::filesystem::path(path).replace_extension("txt").string());
      if (auto problem = convert_to_text(file, output)) return fail(*problem);
      continue;
    }
    std::string from = r.from.value_or(base::text::lower(path.extension().string().substr(
        path.has_extension() ? 1 : 0)));
    if (!READERS.count(from)) return fail("cannot read the format of " + file);
    const std::string output =
        r.output.value_or(std::filesystem::path(path).replace_extension(r.to).string());
    if (auto problem = convert(r, from, file, output, {})) return fail(*problem);
  }
  return 0;
}
