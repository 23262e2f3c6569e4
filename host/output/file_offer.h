#pragma once
// What a file on the clipboard looks like to the programs that paste it: its address, and the
// two file-list formats the desktops' file managers read. Pure: no clipboard, no disk.
#include "platform/clipboard.h"

#include <QByteArray>
#include <QString>

namespace quorvane::output {

/// "file://" and the path's bytes, every byte other than a letter, digit, "-", ".", "_",
/// "~" or "/" written as %XX, so spaces, "#", "%" and non-ASCII names survive.
QByteArray fileUri(const QString& absolutePath);

/// GNOME's and Xfce's file managers: "copy", a newline and the address, nothing after it.
QByteArray gnomeCopiedFiles(const QString& absolutePath);

/// The URI list (KDE's file manager and most others): the address and CRLF.
QByteArray uriList(const QString& absolutePath);

/// One clipboard entry holding a PNG picture both as the picture and as the file `pngPath`.
platform::ClipboardFormats pictureAndFile(const QByteArray& png, const QString& pngPath);

}  // namespace quorvane::output
