#include "ui/snippet_typing.h"

#include <unistd.h>

#include "base/clock.h"
#include "base/log.h"
#include "core/snippet_fields.h"
#include "mac/dispatch.h"
#include "mac/key_filter.h"
#include "platform/desktop/pasteboard.h"
#include "platform/desktop/workspace.h"
#include "platform/kit/application.h"
#include "platform/kit/controls.h"
#include "ui/interface_language.h"
#include "ui/paste_back.h"

namespace ui {
namespace {

constexpr double FIELD_WIDTH = 280, FIELD_HEIGHT = 24, FIELD_ROW = 30;

// The dialog itself, on the main thread: the values, or nothing when cancelled.
std::optional<core::TextMap> fields_dialog(const core::Texts& names) {
  auto accessory = platform::View::make({0, 0, FIELD_WIDTH, FIELD_ROW * double(names.size())});
  std::vector<std::shared_ptr<platform::TextField>> fields;
  for (std::size_t i = 0; i < names.size(); ++i) {
    // The first name's field at the top.
    const double y = FIELD_ROW * double(names.size() - 1 - i);
    auto field = platform::TextField::make({0, y, FIELD_WIDTH, FIELD_HEIGHT});
    field->placeholder_string = names[i];
    accessory->add_subview(field);
    fields.push_back(field);
  }
  platform::application::activate(true);
  if (!mac::_ask(tr("Fill in the snippet"), "", {tr("Insert"), tr("Cancel")}, accessory))
    return std::nullopt;
  core::TextMap values;
  for (std::size_t i = 0; i < names.size(); ++i) values[names[i]] = fields[i]->string_value();
  return values;
}

}  // namespace

std::string clipboard_text() {
  return platform::pasteboard::string_for_type().value_or("");
}

std::optional<core::TextMap> ask_fields(const core::Texts& names) {
  const auto front = platform::workspace::frontmost_application();
  struct Waiting {
    base::Event done;
    std::optional<core::TextMap> values;
  };
  auto waiting = std::make_shared<Waiting>();
  mac::_on_main([waiting, names] {
    try {
      waiting->values = fields_dialog(names);
    } catch (const std::exception& e) {
      base::log::failed("The snippet's fields", e);
    }
    waiting->done.set();
  });
  waiting->done.wait(-1);
  if (front && front->pid != getpid()) _front_again(front->pid);
  return waiting->values;
}

void _type_snippet(const std::string& snippet, std::optional<pid_t> app) {
  const auto filled = core::fill_snippet(snippet, clipboard_text(), [](const core::Texts& names) {
    return ask_fields(names);
  });
  if (!filled) return;
  _front_again(app);
  mac::retype(0, filled->text);
  if (filled->after_cursor) mac::caret_left(int(*filled->after_cursor));
}

}  // namespace ui
