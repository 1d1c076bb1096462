#pragma once
// Which of the program's main windows are open: a window counts as open while the object that
// owns it holds its panel. Each window registers its panel as it opens and clears it before it
// closes; the Dock icon and the return to the previous application read this one registry.
// On the main thread.
#include <memory>

#include "platform/kit/window.h"

namespace ui {

enum class MainWindow { clipboard, text_tools, chat };

void set_open_window(MainWindow which, std::shared_ptr<platform::Window> panel);
void clear_open_window(MainWindow which);
// The window's panel while it is open, else none.
std::shared_ptr<platform::Window> open_window(MainWindow which);

}  // namespace ui
