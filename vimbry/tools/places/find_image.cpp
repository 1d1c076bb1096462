#include "vimbry/tools/places/find_image.h"

#include <algorithm>
#include <optional>

#include "vimbry/conversation.h"
#include "vimbry/tool_text.h"
#include "vimbry/tools/endpoints.h"
#include "vimbry/tools/places/web_search.h"
#include "vimbry/web.h"

namespace vimbry::places {

namespace {

namespace fm = platform::fm;

struct ImageArguments {
  std::string subject;
  static fm::GenerationSchema schema() {
    return fm::GenerationSchema(fm::Schema::object(
        "Arguments", {fm::Schema::property("subject", "What the picture shows, in English, like golden retriever",
                                           fm::Schema::string())}));
  }
  static ImageArguments from(const fm::GeneratedContent& content) { return {content.text("subject")}; }
};

// The thumbnail of the search's one hit: query.pages' first page, its imageinfo list of
// objects, the first one's thumburl; "" when any of them is missing.
std::string thumbnail(const std::optional<base::Json>& answer) {
  const base::Json* page = firstQueryPage(answer);
  if (!page) return "";
  auto info = page->find("imageinfo");
  if (info == page->end() || !info->is_array() || info->empty() ||
      !std::all_of(info->begin(), info->end(), [](const base::Json& i) { return i.is_object(); })) {
    return "";
  }
  return text(info->front(), "thumburl");
}

class FindImage final : public ToolOf<ImageArguments> {
 public:
  std::string name() const override { return "findImage"; }
  std::string description() const override {
    return "Find a picture of something on the internet and show it to the user";
  }
  using ToolOf<ImageArguments>::call;
  std::string call(const ImageArguments& arguments) override {
    doing("Looking for a picture…", "מחפש תמונה…");
    return told([&] {
      const std::string address = thumbnail(json(get(tools::endpoint(tools::Endpoint::commons) + "/w/api.php",
                                                     {{"action", "query"},
                                                      {"generator", "search"},
                                                      {"gsrnamespace", "6"},
                                                      {"gsrlimit", "1"},
                                                      {"gsrsearch", arguments.subject + " filetype:bitmap"},
                                                      {"prop", "imageinfo"},
                                                      {"iiprop", "url"},
                                                      {"iiurlwidth", "640"},
                                                      {"format", "json"}})));
      if (address.empty()) return say("No picture found.", "לא נמצאה תמונה.");
      picture(address);
      return say("A picture of " + arguments.subject + " is shown to the user under your reply.",
                 "תמונה של " + arguments.subject + " מוצגת למשתמש מתחת לתשובה.");
    });
  }
};

}  // namespace

std::shared_ptr<Tool> makeFindImage() { return std::make_shared<FindImage>(); }

}  // namespace vimbry::places
