#pragma once
// The text a streamed text-delta event adds, read straight from the event's JSON text. A long
// answer streams thousands of these; building a whole JSON value for each costs more than the
// rest of the reading, and no JSON library at hand reads them cheaply enough, so the few
// shapes that carry only text are scanned here. Any other event, and any doubt, is left to
// the full parser.
#include <string>
#include <string_view>

namespace agent {

struct TextDelta {
  std::string text;
  long index = 0;  // Anthropic: the content block the text belongs to
};

// For `api` "anthropic" a "content_block_delta" whose delta is a "text_delta"; for "chat" a
// chunk whose first choice's delta holds only text, with no finish reason and no usage; for
// "responses" a "response.output_text.delta". False for anything else or any JSON fault;
// `delta` is reused so that its text keeps its room from one event to the next.
bool text_delta(std::string_view json, std::string_view api, TextDelta& delta);

}  // namespace agent
