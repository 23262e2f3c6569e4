#pragma once
// `quorvane --screenshot FILE [--display N]`: one display, or the whole virtual screen, as a
// PNG file or on standard output, without a window. Runs beside a running copy of the
// program without touching it: no Qt application object, no window, no page, no grab; only
// a connection of its own to the X server.
#include "base/result.h"
#include "platform/screen_source.h"

#include <QString>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <vector>

namespace quorvane {

struct ScreenshotRequest {
    QString output;              // the file to write; "-": standard output
    std::optional<int> display;  // counted from 0; none: every display as one picture
};

/// The PNG of display `display` of `screen`, or with none of the bounding rectangle of all
/// its displays. Fails when there is no display, the index names none, or the capture fails.
Result<std::vector<std::uint8_t>> screenshotPng(platform::ScreenSource& screen, std::optional<int> display);

/// Puts `png` where `output` says: "-" writes exactly the bytes to `out`; a file name gets a
/// whole new file in one step (written beside it, then renamed over it), so a failed write
/// leaves whatever was there before and no part of the new one. A symbolic link is followed
/// to the file it names; an existing device or pipe is written to as it is. The error
/// carries the system's reason.
Status writeScreenshot(const std::vector<std::uint8_t>& png, const QString& output, std::FILE* out);

/// The whole command on `screen`: 0 on success, or 1 after one line "Error: <reason>" on
/// `err`. Nothing but the picture ever goes to `out`.
int runScreenshotCommand(const ScreenshotRequest& request, platform::ScreenSource& screen, std::FILE* out,
                         std::FILE* err);

/// The command on the desktop's own screen (the X server DISPLAY names).
int runScreenshotCommand(const ScreenshotRequest& request, std::FILE* out, std::FILE* err);

}  // namespace quorvane
