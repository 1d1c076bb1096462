#include "core/console.h"

#include <cstdio>
#include <string>

namespace core {
namespace {

void put(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void write_out(std::string_view text) { put(stdout, text); }
void write_err(std::string_view text) { put(stderr, text); }

void say(std::string_view line) {
  std::string text(line);
  text += '\n';
  put(stdout, text);
}

}  // namespace core
