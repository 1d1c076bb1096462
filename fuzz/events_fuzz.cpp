// A model vendor's streamed reply: the server-sent event stream cut into its data lines, each
// read by the quick text scanner of every dialect and by the full JSON parser. Where the
// scanner takes an event as text, the full parser must accept it too.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "agent/delta_scan.h"
#include "agent/streamed.h"
#include "base/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte chooses how the body arrives: in chunks of that many bytes (a line can
  // fall across them).
  const std::size_t chunk = data[0] == 0 ? size : data[0];
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  agent::TextDelta delta;
  agent::SseReader reader([&](std::string_view event) {
    const bool parsed = base::try_parse_json(event).has_value();
    for (std::string_view api : {"anthropic", "chat", "responses"}) {
      if (agent::text_delta(event, api, delta) && !parsed) std::abort();
    }
  });
  for (std::size_t at = 0; at < body.size(); at += chunk) reader.feed(body.substr(at, chunk));
  return 0;
}
