#pragma once
// The program's own icon (the "QV" logo box), the same for the window, the tray and the
// desktop entry.
#include <QIcon>

namespace quorvane {

/// Pixel sizes the icon is embedded in.
inline constexpr int kProgramIconSizes[] = {16, 20, 24, 32, 40, 48, 64, 72, 96, 128, 256};

/// Every embedded size; a null icon when the images are missing from the executable.
QIcon programIcon();

}  // namespace quorvane
