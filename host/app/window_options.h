#pragma once

#include "shell/web_shell.h"

namespace quorvane {

// The main window's options: title, background and a size fitted to the primary work area.
WindowOptions mainWindowOptions();

}  // namespace quorvane
