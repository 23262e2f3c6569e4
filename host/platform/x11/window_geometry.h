#pragma once
// Display rectangles (the X server's pixels) turned into window geometry for Qt, which places
// widgets in device-independent pixels once the desktop is scaled (an Xft.dpi above 96). Pure,
// so the conversion is tested with tables.
#include <vector>

#include "platform/screen_source.h"

namespace quorvane::platform::x11 {

/// One of Qt's screens: its rectangle in the server's pixels and its device pixel ratio. Qt
/// keeps a screen's top-left corner the same in both kinds of pixel and scales from there.
struct ScaledScreen {
    ScreenRect native;
    double scale = 1.0;
};

/// A window rectangle in Qt's device-independent pixels.
struct LogicalRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const LogicalRect&) const = default;
};

/// The geometry to give a widget so that it covers `physical` exactly, as far as the scale
/// allows (at a fractional scale an odd size may come out one pixel larger, never smaller).
/// The screen holding the rectangle's centre decides the scale; with none, the one it overlaps
/// most; with no overlap, the nearest; with no screen at all the rectangle is taken as it is.
LogicalRect logicalGeometry(const ScreenRect& physical, const std::vector<ScaledScreen>& screens);

}  // namespace quorvane::platform::x11
