/*
 * Checks raw RGBA pixels against the size limits, picks an encoder by MIME type and opacity, and
 * returns the file as bytes or as base64 text. The checks in encode() come first because the
 * QImage laid over the caller's buffer trusts the width and height it is given. Opaque PNGs take
 * the program's own encoder, and the other accepted pictures share one QImageWriter helper. No
 * state is kept between calls.
 */
#include "output/picture_encoder.h"

#include "image/png_encoder.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>

#include <cmath>
#include <cstring>

namespace quorvane {

namespace {

// ANDs the alpha bytes (offsets 3, 7, 11...) together, so a single 0xfe among them already makes
// the result differ from 0xff.
bool isOpaque(const QByteArray& rgba) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(rgba.constData());
    std::uint8_t all = 0xff;
    for (qsizetype i = 3, n = rgba.size(); i < n; i += 4) all &= p[i];
    return all == 0xff;
}

// Opaque pictures (every screenshot) go through the program's own PNG encoder; it writes
// RGB, so a picture with any translucent pixel goes through Qt's (libpng), which keeps alpha.
Result<QByteArray> fastPng(const QByteArray& pixels, int width, int height) {
    platform::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels.resize(std::size_t(pixels.size()));
    std::memcpy(image.pixels.data(), pixels.constData(), std::size_t(pixels.size()));
    const image::PngResult png = image::encodePng(image);
    if (!png.ok()) return Error(QString::fromStdString(png.error));
    return QByteArray(reinterpret_cast<const char*>(png.bytes.data()), qsizetype(png.bytes.size()));
}

Result<QByteArray> qtWriter(const QImage& image, const char* format, int quality) {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image)) return Error(writer.errorString());
    return out;
}

bool canWrite(const char* mime) {
    return QImageWriter::supportedMimeTypes().contains(QByteArray(mime));
}

// NaN, infinity and values outside 0..1 take the fallback: 1.5 with fallback 0.92 gives 92.
// Rounding matters because 0.29 * 100 falls just below 29 in binary and would truncate to 28.
int qualityPercent(double q, double fallback) {
    if (!std::isfinite(q) || q < 0.0 || q > 1.0) q = fallback;
    return int(std::lround(q * 100.0));
}

}  // namespace

Result<QByteArray> PictureEncoder::encode(const QByteArray& pixels, qint64 width, qint64 height, const QString& mime,
                                          double quality) {
    if (width < 1 || height < 1) return Error(QStringLiteral("invalid picture size %1x%2").arg(width).arg(height));
    // The sides are tested before the product, so the multiplication cannot overflow. 16384x4096
    // is exactly kMaxPixels and passes; 16384x4097 is refused.
    if (width > kMaxSide || height > kMaxSide || width * height > kMaxPixels)
        return Error(QStringLiteral("picture too large: %1x%2").arg(width).arg(height));
    // Must match exactly, since the view below reads w * 4 bytes for each of h rows: a 2x3 picture
    // needs 24 bytes.
    if (pixels.size() != width * height * 4)
        return Error(QStringLiteral("pixel data is %1 bytes, a %2x%3 picture needs %4")
                         .arg(pixels.size())
                         .arg(width)
                         .arg(height)
                         .arg(width * height * 4));

    const int w = int(width), h = int(height);
    // A view of the caller's bytes; the writers only read it.
    const QImage image(reinterpret_cast<const uchar*>(pixels.constData()), w, h, w * 4, QImage::Format_RGBA8888);
    if (mime == QLatin1String("image/png")) {
        if (isOpaque(pixels)) return fastPng(pixels, w, h);
        return qtWriter(image, "png", -1);
    }
    if (mime == QLatin1String("image/jpeg")) {
        // JPEG has no alpha: translucent pixels are laid over black, as the canvas does.
        QImage overBlack = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        // Premultiplied colour is already the blend over black (200 at alpha 128 becomes 100), so
        // relabelling alpha as padding finishes the job without touching the pixels.
        overBlack.reinterpretAsFormat(QImage::Format_RGBX8888);
        return qtWriter(overBlack, "jpeg", qualityPercent(quality, 0.92));
    }
    if (mime == QLatin1String("image/webp")) {
        // Qt's WebP support is a plugin that may be absent, hence the check at run time.
        if (!canWrite("image/webp")) return Error(QStringLiteral("unsupported format: image/webp"));
        return qtWriter(image, "webp", qualityPercent(quality, 0.8));
    }
    return Error(QStringLiteral("unsupported format: ") + mime);
}

Result<QString> PictureEncoder::EncodePicture(QByteArray pixels, qint64 width, qint64 height, QString mime,
                                              double quality) {
    Result<QByteArray> file = encode(pixels, width, height, mime, quality);
    pixels = QByteArray();  // megabytes no longer needed
    if (!file.ok()) return Error::wrap(QStringLiteral("encode picture failed"), file.error());
    return QString::fromLatin1(file.value().toBase64());
}

}  // namespace quorvane
