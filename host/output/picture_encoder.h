#pragma once
// Turns the page's canvas pixels into a picture file, so the page does not have to use the
// web view's own encoders (seconds for one screenshot as PNG).
#include "base/result.h"

#include <QByteArray>
#include <QString>

namespace quorvane {

class PictureEncoder {
public:
    // Sides above this are refused (a canvas cannot be larger either).
    static constexpr qint64 kMaxSide = 16384;
    // Pictures above this many pixels are refused (256 MB of pixels).
    static constexpr qint64 kMaxPixels = qint64(8192) * 8192;

    // ---- bound operation ----
    // `pixels`: RGBA, 8 bits per channel, not premultiplied, rows top to bottom (ImageData's
    // layout). `mime`: "image/png" (lossless, alpha kept), "image/jpeg" or "image/webp" at
    // quality round(quality*100); a quality outside 0..1 takes the canvas's default (0.92 for
    // JPEG, 0.8 for WebP). The file as base64.
    Result<QString> EncodePicture(QByteArray pixels, qint64 width, qint64 height, QString mime, double quality);

    // ---- helpers ----
    // The file bytes themselves, for EncodePicture and its tests.
    static Result<QByteArray> encode(const QByteArray& pixels, qint64 width, qint64 height, const QString& mime,
                                     double quality);
};

}  // namespace quorvane
