#include "output/file_offer.h"

#include <QFile>

namespace quorvane::output {

QByteArray fileUri(const QString& absolutePath) {
    // The name's bytes as the file system holds them, not a re-encoding of the text.
    return QByteArrayLiteral("file://") + QFile::encodeName(absolutePath).toPercentEncoding("/");
}

QByteArray gnomeCopiedFiles(const QString& absolutePath) {
    return QByteArrayLiteral("copy\n") + fileUri(absolutePath);
}

QByteArray uriList(const QString& absolutePath) { return fileUri(absolutePath) + QByteArrayLiteral("\r\n"); }

platform::ClipboardFormats pictureAndFile(const QByteArray& png, const QString& pngPath) {
    return {{QStringLiteral("image/png"), png},
            {QStringLiteral("x-special/gnome-copied-files"), gnomeCopiedFiles(pngPath)},
            {QStringLiteral("text/uri-list"), uriList(pngPath)}};
}

}  // namespace quorvane::output
