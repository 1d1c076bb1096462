#pragma once
// Dragging from a view (NSDraggingSource, NSDraggingItem, beginDraggingSessionWithItems:): a
// mouse-down starts a session that carries items to wherever the user drops them, with the
// operations the source allows. On the main thread only, as AppKit requires.
//
// The simulated Mac has no other application to drop into: it keeps each session for tests,
// which play the user's drop.
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/image.h"
#include "platform/kit/view.h"

namespace platform {

// NSDragOperation bits.
enum DragOperation : unsigned {
  DragOperationNone = 0,
  DragOperationCopy = 1u << 0,
  DragOperationLink = 1u << 1,
  DragOperationGeneric = 1u << 2,
  DragOperationMove = 1u << 4,
  DragOperationDelete = 1u << 5,
};

// draggingSession:sourceOperationMaskForDraggingContext:: what the source lets a drop do.
class DraggingSource {
 public:
  virtual ~DraggingSource() = default;
  virtual unsigned source_operation_mask() const = 0;
};

// One dragged item: a file URL written to the drag's pasteboard, drawn with an image in a
// frame of the source view's coordinates.
struct DraggingItem {
  std::string file_url;
  std::shared_ptr<Image> image;
  Rect frame;
};

struct DraggingSession {
  std::shared_ptr<View> view;
  std::vector<DraggingItem> items;
  unsigned operations = DragOperationNone;
};

// beginDraggingSessionWithItems:event:source: from `view`, which is the source.
void begin_dragging_session(const std::shared_ptr<View>& view, std::vector<DraggingItem> items,
                            const DraggingSource& source);

namespace sim {
// Every session begun, oldest first.
std::vector<DraggingSession> dragging_sessions();
void reset_dragging();
}  // namespace sim

}  // namespace platform
