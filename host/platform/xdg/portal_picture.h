#pragma once
// Where each display stands in the screenshot portal's one picture of the whole desktop: the
// picture spans the displays' logical bounding box at one scale, the desktop's.
#include <QImage>
#include <QRect>

#include <vector>

#include "platform/screen_source.h"

namespace quorvane::platform {

/// A display as the program places it (`placed`, in the combined picture's pixels) and as the
/// desktop lays it out (`logical`).
struct PortalDisplay {
    QRect logical;
    ScreenRect placed;
};

/// The part of a `picture`-sized portal picture that shows `logical`, given the displays'
/// logical bounding box; empty when the picture cannot be a picture of those displays (its
/// sides not in one proportion to the box's).
QRect portalPart(const QRect& logical, const QRect& bounds, const QSize& picture);

/// The pixels of `rect` (combined-picture pixels) cut from the portal's `picture` of
/// `displays`, each display's part scaled to its own size where the desktop's scale is not its
/// own; opaque black between displays. The error names what did not fit.
CaptureResult cutPortalPicture(const QImage& picture, const std::vector<PortalDisplay>& displays,
                               const ScreenRect& rect);

}  // namespace quorvane::platform
