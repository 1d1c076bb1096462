#include "core/text_helpers.h"

#include <memory>
#include <mutex>

#include "base/clock.h"
#include "base/text.h"

namespace core {

std::string tail(std::string_view s, std::size_t n) {
  const std::size_t len = base::text::length(s);
  return len <= n ? std::string(s) : base::text::slice(s, static_cast<long>(len - n));
}

bool blank(std::string_view s) { return base::text::strip(s).empty(); }

std::string _language(std::string_view text) {
  enum class Run { None, Hebrew, Latin };
  Run run = Run::None;
  int hebrew = 0;
  int latin = 0;
  for (char32_t c : base::text::to_u32(text)) {
    Run now = Run::None;
    if (c >= 0x0590 && c <= 0x05FF) {
      now = Run::Hebrew;
    } else if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
      now = Run::Latin;
    }
    if (now != run) {
      if (now == Run::Hebrew) ++hebrew;
      if (now == Run::Latin) ++latin;
    }
    run = now;
  }
  return hebrew > 0 && hebrew >= latin ? "Hebrew" : "English";
}

std::vector<std::string> _chunks(std::string_view text, std::size_t size) {
  static const std::u32string separators[] = {U"\n\n", U"\n", U". ", U" "};
  std::u32string rest = base::text::to_u32(text);
  std::vector<std::string> pieces;
  if (size == 0) return {std::string(text)};
  while (rest.size() > size) {
    std::size_t cut = size;
    for (const auto& sep : separators) {
      if (sep.size() > size) continue;
      // The last occurrence that ends by `size` and starts at size / 2 or later.
      std::size_t at = rest.rfind(sep, size - sep.size());
      if (at != std::u32string::npos && at >= size / 2) {
        cut = at + sep.size();
        break;
      }
    }
    pieces.push_back(base::text::from_u32(std::u32string_view(rest).substr(0, cut)));
    rest.erase(0, cut);
  }
  pieces.push_back(base::text::from_u32(rest));
  return pieces;
}

std::function<void(const std::string&)> _streamer(std::function<void(const std::string&)> show,
                                                  std::function<bool()> alive) {
  struct State {
    std::mutex mu;
    bool shown = false;
    double last = 0;
  };
  auto state = std::make_shared<State>();
  return [state, show = std::move(show), alive = std::move(alive)](const std::string& text) {
    if (!alive()) throw Cancelled();
    bool status = !text.empty() && text.back() == '*';
    {
      std::lock_guard lock(state->mu);
      double now = base::clock().monotonic();
      if (state->shown && !status && now - state->last < 0.1) return;
      state->shown = true;
      state->last = now;
    }
    show(text);
  };
}
}  // namespace core
