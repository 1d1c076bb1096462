#include "agent/delta_scan.h"

#include <gtest/gtest.h>

#include "base/json.h"

namespace agent::detail {
namespace {

struct ScanCase {
  std::string api;
  std::string json;
  bool quick;  // read without the full parser
};

// What the full parser says the event adds, for the same shapes.
std::string parsed_text(const std::string& api, const base::Json& e) {
  if (api == "anthropic") return e["delta"]["text"];
  if (api == "chat") return e["choices"][0]["delta"]["content"];
  return e["delta"];
}

TEST(TextDelta, AgreesWithTheFullParserOrLeavesTheEventToIt) {
  const ScanCase cases[] = {
      {"anthropic", R"({"type":"content_block_delta","index":2,"delta":{"type":"text_delta","text":"Hi"}})", true},
      {"anthropic", R"( { "type" : "content_block_delta" , "delta" : { "text" : "a\"b\\c\/d\n\t\u00e9\ud83d\ude00" , "type" : "text_delta" } , "index" : 0 } )", true},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"שלום 😀"}})", true},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"input_json_delta","partial_json":"{"}})", false},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x"},"extra":1})", false},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x"}} trailing)", false},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x")", false},
      {"anthropic", R"({"type":"content_block_delta","index":0.5,"delta":{"type":"text_delta","text":"x"}})", false},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"\ud83d"}})", false},
      {"anthropic", R"({"type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"\x"}})", false},
      {"anthropic", "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"a\tb\"}}", false},
      {"anthropic", "{\"type\":\"content_block_delta\",\"index\":0,\"delta\":{\"type\":\"text_delta\",\"text\":\"\xff\"}}", false},
      {"anthropic", R"({"type":"content_block_delta","type":"content_block_delta","index":0,"delta":{"type":"text_delta","text":"x"}})", false},
      {"anthropic", R"({"type":"message_delta","delta":{"stop_reason":"end_turn"},"usage":{"output_tokens":5}})", false},
      {"chat", R"({"id":"c","object":"chat.completion.chunk","created":1,"model":"m","system_fingerprint":null,"choices":[{"index":0,"delta":{"content":"Hi"},"logprobs":null,"finish_reason":null}],"usage":null,"obfuscation":"ab"})", true},
      {"chat", R"({"choices":[{"index":0,"delta":{"role":"assistant","content":"","refusal":null},"finish_reason":null}]})", true},
      {"chat", R"({"choices":[{"index":0,"delta":{"content":"x"},"finish_reason":"content_filter"}]})", false},
      {"chat", R"({"choices":[{"index":0,"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{"}}]},"finish_reason":null}]})", false},
      {"chat", R"({"choices":[],"usage":{"prompt_tokens":1,"completion_tokens":2}})", false},
      {"chat", R"({"choices":[{"delta":{"content":"x"}}],"usage":{"prompt_tokens":1}})", false},
      {"chat", R"({"choices":[{"delta":{}, "finish_reason":"stop"}]})", false},
      {"chat", R"({"choices":[{"delta":{"content":"x"}}],"created":1e400x})", false},
      {"responses", R"({"type":"response.output_text.delta","item_id":"msg_1","output_index":0,"content_index":0,"delta":"Hi","sequence_number":4,"logprobs":[]})", true},
      {"responses", R"({"type":"response.function_call_arguments.delta","delta":"{"})", false},
      {"responses", R"({"type":"response.output_text.delta","delta":"x","nested":{"a":[1,2,{"b":[true,false,null,-0.5e+3]}]}})", true},
      {"responses", R"({"type":"response.output_text.delta","delta":"x","bad":01})", false},
      // Members read past are held to the full parser's rules too.
      {"chat", R"({"choices":[{"delta":{"content":"x"}}],"id":"\udc00"})", false},
      {"chat", R"({"choices":[{"delta":{"content":"x"}}],"id":"\ud83d\ude00\u00e9"})", true},
      {"responses", R"({"type":"response.output_text.delta","delta":"x","n":1e400})", false},
      {"responses", R"({"type":"response.output_text.delta","delta":"x","n":-1e309})", false},
      {"responses", R"({"type":"response.output_text.delta","delta":"x","n":1e-400})", true},
  };
  for (const auto& c : cases) {
    TextDelta delta;
    bool quick = text_delta(c.json, c.api, delta);
    EXPECT_EQ(quick, c.quick) << c.json;
    if (!quick) continue;
    base::Json full = base::parse_json(c.json);  // a quick reading is always valid JSON
    EXPECT_EQ(delta.text, parsed_text(c.api, full)) << c.json;
    if (c.api == "anthropic") {
      EXPECT_EQ(delta.index, full["index"].get<long>());
    }
  }
}

TEST(TextDelta, ReusesItsRoom) {
  TextDelta delta;
  ASSERT_TRUE(text_delta(R"({"type":"response.output_text.delta","delta":"longer text"})", "responses", delta));
  ASSERT_TRUE(text_delta(R"({"type":"response.output_text.delta","delta":"ab"})", "responses", delta));
  EXPECT_EQ(delta.text, "ab");
}

}  // namespace
}  // namespace agent::detail
