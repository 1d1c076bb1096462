#include "core/chat_ui.h"

#include "core/backend.h"
#include "core/windows.h"

namespace core {
namespace {

class BackendChatUi : public ChatUi {
 public:
  void chat_partial(const std::string& text) override { backend().windows().chat_partial(text); }
  void chat_reply(const std::optional<std::string>& answer, const Texts& used) override {
    backend().windows().chat_reply(answer.value_or(""), used);
  }
  bool can_confirm() const override { return backend().offers(Op::chat_confirm); }
  ConfirmAnswer chat_confirm(const ConfirmRequest& request) override {
    return backend().windows().chat_confirm(request);
  }
};

}  // namespace

std::shared_ptr<ChatUi> backend_chat_ui() { return std::make_shared<BackendChatUi>(); }

}  // namespace core
