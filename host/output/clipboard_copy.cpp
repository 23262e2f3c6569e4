#include "output/clipboard_copy.h"

#include "image/base64.h"
#include "output/file_offer.h"
#include "output/replace_file.h"

#include <QDir>

#include <string_view>
#include <utility>

namespace quorvane {

Status ClipboardCopy::CopyClipboardPNGFileAndImage(QString pngBase64) {
    const QByteArray text = std::exchange(pngBase64, QString()).toLatin1();
    image::Base64Decoded decoded = image::base64DecodeStrict(std::string_view(text.constData(), text.size()));
    if (!decoded.ok()) return Error::wrap(QStringLiteral("decode png"), QString::fromStdString(decoded.error));
    if (decoded.bytes.empty()) return Error(QStringLiteral("empty clipboard payload"));
    // The bytes are passed on as they came: no check that they are a PNG.
    const QByteArray png(reinterpret_cast<const char*>(decoded.bytes.data()), static_cast<qsizetype>(decoded.bytes.size()));
    decoded.bytes = {};

    Result<QString> folder = paths_.privateTempFolder();
    if (!folder.ok()) return Error::wrap(QStringLiteral("temp png"), folder.error());
    const QString file = QDir(folder.value()).filePath(QLatin1String(kFileName));
    if (Status written = output::replaceFileWhole(file, png); !written.ok())
        return Error::wrap(QStringLiteral("temp png"), written.error());

    if (Status put = clipboard_.put(output::pictureAndFile(png, file)); !put.ok()) return put;
    // Another program may refuse us the clipboard or take it straight back.
    if (!clipboard_.owns()) return Error(QStringLiteral("clipboard unavailable"));
    return {};
}

}  // namespace quorvane
