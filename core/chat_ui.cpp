#include "core/chat_ui.h"

#include "core/backend.h"

namespace core {
namespace {

class BackendChatUi : public ChatUi {
 public:
  void chat_partial(const std::string& text) override { backend().chat_partial(text); }
  void chat_reply(const std::optional<std::string>& answer, const Texts& used) override {
    backend().chat_reply(answer.value_or(""), used);
  }
  bool can_confirm() const override { return backend().offers(Op::chat_confirm); }
  ConfirmAnswer chat_confirm(const ConfirmRequest& request) override {
    return backend().chat_confirm(request);
  }
};

}  // namespace

std::shared_ptr<ChatUi> backend_chat_ui() { return std::make_shared<BackendChatUi>(); }

}  // namespace core
