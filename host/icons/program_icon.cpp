/*
 * Builds the icon from the embedded PNGs one size at a time, skipping any size whose resource is
 * absent.
 */
#include "icons/program_icon.h"

#include <QFile>
#include <QString>

namespace quorvane {

QIcon programIcon() {
    QIcon icon;
    for (int size : kProgramIconSizes) {
        const QString path = QStringLiteral(":/icons/png/quorvane-%1.png").arg(size);
        if (QFile::exists(path)) icon.addFile(path, QSize(size, size));
    }
    return icon;
}

}  // namespace quorvane
