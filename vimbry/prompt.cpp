#include "vimbry/prompt.h"

#include "base/text.h"
#include "vimbry/model.h"
#include "vimbry/reply.h"

namespace vimbry {

void answerPrompt(std::string_view bytes) {
  platform::fm::LanguageModelSession session(model());
  reply(session, {base::text::valid_utf8(bytes)});
}

}  // namespace vimbry
