#pragma once
// Where each Wayland output stands in the one combined picture of all displays, in physical
// pixels. The compositor places outputs in logical units; each output's pixels are its mode,
// which at a scale of 1.5 or 2 is that much larger than its logical size. Pure arithmetic,
// tested without a compositor.
#include <string>
#include <vector>

#include "platform/screen_source.h"

namespace quorvane::platform::wayland {

/// One output as the compositor describes it.
struct OutputGeometry {
    std::string name;       // xdg-output's name ("HEADLESS-1", "DP-2")
    int logicalX = 0, logicalY = 0;
    int logicalWidth = 0, logicalHeight = 0;
    int modeWidth = 0, modeHeight = 0;  // the current mode, in the buffer's orientation
    int transform = 0;                  // wl_output.transform: 0..7; odd ones turn it a quarter
};

/// The output's size in physical pixels as it is seen: its mode, turned by its transform.
int physicalWidth(const OutputGeometry& output);
int physicalHeight(const OutputGeometry& output);

/// Every output's rectangle in physical pixels of one picture, in the given order; empty
/// rectangles for outputs without a mode or a logical size. Where all outputs share a scale this
/// is each logical position times that scale. With mixed scales, distances along each axis are
/// stretched by the largest scale of the outputs over that stretch, so outputs that touch stay
/// touching and none overlaps another: multiplying each by its own scale would put a scale-1
/// output right of a scale-2 one inside it.
std::vector<ScreenRect> physicalLayout(const std::vector<OutputGeometry>& outputs);

}  // namespace quorvane::platform::wayland
