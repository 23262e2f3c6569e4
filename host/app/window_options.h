#pragma once

#include "shell/window_options.h"

namespace quorvane {

// The main window's options: title, background and a size fitted to the primary work area.
WindowOptions mainWindowOptions();

}  // namespace quorvane
