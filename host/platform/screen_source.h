#pragma once
// The screen-capture facility: which displays there are and the pixels of a rectangle of the
// virtual screen. The capture operations use only this interface, so tests drive them with a
// fake screen.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/big_buffer.h"
#include "platform/screen_permission.h"

namespace quorvane::platform {

/// A rectangle of the virtual screen; right and bottom are exclusive.
struct ScreenRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool empty() const { return right <= left || bottom <= top; }
    bool operator==(const ScreenRect&) const = default;
};

/// 8-bit RGBA pixels, rows top to bottom, no padding between rows.
struct RgbaImage {
    int width = 0;
    int height = 0;
    BigBuffer pixels;  // width * height * 4 bytes
};

/// The outcome of a capture: the picture, or the text of the step that failed.
struct CaptureResult {
    RgbaImage image;
    std::string error;  // empty on success
    bool ok() const { return error.empty(); }
};

class ScreenSource {
public:
    virtual ~ScreenSource() = default;

    /// The active displays with their rectangles, in the system's order; empty when none can
    /// be found. Asked afresh on every call (displays come and go), in one round with the
    /// system, so the count and the rectangles always belong together.
    virtual std::vector<ScreenRect> displays() = 0;

    /// Exactly the rectangle's pixels, every alpha 255, no pointer in them. Safe to call from
    /// several threads at once: each call uses resources of its own.
    virtual CaptureResult captureRect(const ScreenRect& rect) = 0;

    /// The user's answer that captures depend on, where the desktop asks for one; null where
    /// the program reads the screen without asking (X11, wlroots' screen copy).
    virtual ScreenPermission* permission() { return nullptr; }
};

/// How a screen source's captures follow each other.
enum class CaptureUse {
    // A running program: connections and shared memory are kept between captures, which
    // makes the next one cheap.
    Repeated,
    // One capture, then the process ends: nothing kept is ever used again, so nothing is
    // made to be kept (a fresh shared-memory segment alone costs more than a plain read).
    Once,
};

/// The facility of the running session (X11 or Wayland).
std::unique_ptr<ScreenSource> makeScreenSource(CaptureUse use = CaptureUse::Repeated);

}  // namespace quorvane::platform
