#pragma once
// The text view of the text tools window: a paste keeps the styling the copy came with (RTF,
// HTML or Slack's Markdown), drawn for the dark window; a copy writes plain text, HTML and RTF,
// so other applications paste it styled.
#include <memory>
#include <string>

#include "platform/kit/text_view.h"

namespace ui {

class _StyledPaste : public platform::TextView {
 public:
  static std::shared_ptr<_StyledPaste> make();
  // The range as Markdown, put on the general pasteboard as its plain text (drawn list markers
  // read as "• item"), HTML and RTF. An empty range leaves the pasteboard as it was.
  void copy_styled(platform::NSRange range);
  // Command-C with nothing selected: all of it, styled.
  void copy_all() override;
  // paste:: true when the pasteboard's styled form was pasted; false leaves it to the standard
  // paste.
  bool paste_styled();

 protected:
  _StyledPaste() = default;
};

}  // namespace ui
