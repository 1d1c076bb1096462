// What any application may leave on the pasteboard as Chromium's web custom data, read the
// way a paste reads Slack's copy: its entries, then the "slack/texty" Quill delta as Markdown.
// An input that is itself a delta's JSON is read as Markdown too, so the fuzzer reaches the
// delta's reading without first building the binary wrapping round it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/json.h"
#include "ui/slack_markdown.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  (void)ui::slack_markdown(bytes);
  if (auto texty = base::try_parse_json(bytes); texty && texty->is_object() && texty->contains("ops"))
    (void)ui::quill_markdown((*texty)["ops"]);
  return 0;
}
