// Shot names the page asks for (LoadHistoryShot) and shots whose thumbnails are made. An
// accepted name is one plain file name: its thumbnail path lies directly in the thumbnail
// folder under that very name. A shot's bytes give either no thumbnail or a PNG at most
// kThumbWidth wide.
#include "fuzz_check.h"
#include "history/history_folder.h"
#include "history/thumbnail.h"

#include <QDir>
#include <QFileInfo>

using namespace quorvane::history;

namespace {

void checkName(const QString& name) {
    if (!isHistoryFileName(name)) return;
    FUZZ_CHECK(name.startsWith(QLatin1String("shot_")) && name.endsWith(QLatin1String(".png")), name);
    // The system takes a name only up to a NUL byte: it would name another file.
    FUZZ_CHECK(!name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0)), name);
    const QString folder = QStringLiteral("/home/u/.local/share/quorvane/history");
    const QString thumb = thumbPath(folder, name);
    FUZZ_CHECK(QFileInfo(thumb).fileName() == name, thumb);
    FUZZ_CHECK(QDir::cleanPath(thumb) == thumbFolder(folder) + u'/' + name, thumb);
}

void checkThumbnail(const QByteArray& shot) {
    const QByteArray thumb = makeThumbnail(shot);
    if (thumb.isEmpty()) return;
    const auto header = readPngHeader({reinterpret_cast<const std::uint8_t*>(thumb.constData()), std::size_t(thumb.size())});
    FUZZ_CHECK(header && header->width >= 1 && header->width <= std::uint32_t(kThumbWidth) && header->height >= 1,
               QStringLiteral("thumbnail of %1 bytes").arg(thumb.size()));
}

}  // namespace

// The first byte picks the part: a name from the rest of the text, or a thumbnail from the
// rest of the bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    if (data[0] & 1) checkThumbnail(quorvane::fuzz::bytesOf(data + 1, size - 1));
    else checkName(quorvane::fuzz::textOf(data + 1, size - 1));
    return 0;
}
