#include "vimbry/serve.h"

#include <exception>

#include "vimbry/input.h"
#include "vimbry/model.h"
#include "vimbry/output.h"

namespace vimbry {

namespace fm = platform::fm;

void serve() {
  fm::LanguageModelSession(model()).prewarm();
  while (auto line = readLine()) {
    auto prompt = base::try_parse_json(*line);
    if (!prompt || !prompt->is_string()) {
      writeLine({{"error", "Bad --serve line"}});
      continue;
    }
    fm::LanguageModelSession session(model());
    std::string latest;
    try {
      session.streamResponse({prompt->get<std::string>()}, steady(),
                             [&](const std::string& snapshot) {
                               latest = snapshot;
                               writeLine({{"text", snapshot}});
                             });
      writeLine({{"done", latest}});
    } catch (const std::exception& e) {
      writeLine({{"error", e.what()}});
    }
  }
}

}  // namespace vimbry
