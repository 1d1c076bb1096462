#include "base/log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace base::log {
namespace {

std::mutex& sink_mutex() {
  static std::mutex mu;
  return mu;
}

Sink& current_sink() {
  static Sink sink;
  return sink;
}

}  // namespace

void set_sink(Sink sink) {
  std::lock_guard lock(sink_mutex());
  current_sink() = std::move(sink);
}

void line(std::string_view text) {
  std::lock_guard lock(sink_mutex());
  if (current_sink()) {
    current_sink()(text);
    return;
  }
  std::string out(text);
  out += '\n';
  std::fwrite(out.data(), 1, out.size(), stderr);
  std::fflush(stderr);
}

void failed(std::string_view what, std::string_view error) {
  std::string text(what);
  text += ": ";
  text += error;
  line(text);
}

void failed(std::string_view what, const std::exception& e) { failed(what, std::string_view(e.what())); }

}  // namespace base::log
