#include "ui/app_delegate.h"

namespace ui {

AppDelegate& app_delegate() {
  static auto* delegate = new AppDelegate;
  return *delegate;
}

}  // namespace ui
