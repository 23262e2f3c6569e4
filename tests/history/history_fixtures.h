#pragma once
// Pictures and folders for the history tests: PNG files made on the spot, a history with a
// program folder and a user folder in a temporary folder, and a clock the test sets.
#include "history/history_store.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <memory>
#include <ostream>

// Texts and lists of texts in failure messages as text, not as arrays of UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace quorvane::testing {

inline QByteArray pngOf(const QImage& image) {
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    return png;
}

/// A w × h picture whose every pixel tells its position: red = x % 256, green = y % 256,
/// blue = x / 256 + 16 × (y / 256) (enough for pictures up to 4096 × 4096).
inline QImage positionPicture(int w, int h) {
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x % 256, y % 256, (x / 256 + 16 * (y / 256)) % 256));
    return image;
}

/// The position a pixel of positionPicture() tells.
inline QPoint positionOf(QRgb pixel) {
    return {qRed(pixel) + 256 * (qBlue(pixel) % 16), qGreen(pixel) + 256 * (qBlue(pixel) / 16)};
}

inline QString base64Of(const QByteArray& bytes) { return QString::fromLatin1(bytes.toBase64()); }

/// A small, well-formed PNG file (valid checksums, one row of data) whose header declares a
/// width × height picture: what a damaged or hostile file looks like.
inline QByteArray pngDeclaring(std::uint32_t width, std::uint32_t height) {
    const auto be32 = [](std::uint32_t v) {
        const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
        return QByteArray(b, 4);
    };
    const auto chunk = [&](const char* type, const QByteArray& data) {
        const QByteArray typed = QByteArray(type, 4) + data;
        const uLong crc = ::crc32(0, reinterpret_cast<const Bytef*>(typed.constData()), uInt(typed.size()));
        return be32(std::uint32_t(data.size())) + typed + be32(std::uint32_t(crc));
    };
    QByteArray header = be32(width) + be32(height);
    header += QByteArray("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, no interlace
    const QByteArray row(1 + 3 * 64, '\0');
    uLongf packedSize = ::compressBound(uLong(row.size()));
    QByteArray packed(qsizetype(packedSize), '\0');
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(row.constData()),
               uLong(row.size()));
    packed.resize(qsizetype(packedSize));
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", packed) + chunk("IEND", {});
}

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(f.write(bytes), bytes.size());
}

/// The names in a folder (files and folders), sorted; dot files included.
inline QStringList entriesOf(const QString& folder) {
    QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    return names;
}

/// A store over "program" and "user" folders in a temporary folder, named after a clock the
/// test sets (5 January 2026, 14:03:09 local time to start with).
struct HistoryFixture : ::testing::Test {
    QTemporaryDir root;
    QString program;
    QString user;
    QDateTime now{QDate(2026, 1, 5), QTime(14, 3, 9)};
    std::unique_ptr<HistoryStore> store;

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        program = root.filePath(QStringLiteral("program"));
        user = root.filePath(QStringLiteral("user/Quorvane"));
        ASSERT_TRUE(QDir().mkpath(program));
        openStore();
    }

    /// A new store over the same folders, as in a new run of the program.
    void openStore(QString programFolder = {}, QString userFolder = {}) {
        store.reset();
        store = std::make_unique<HistoryStore>(
            HistoryStore::Folders{programFolder.isEmpty() ? program : programFolder, userFolder.isEmpty() ? user : userFolder},
            [this] { return now; });
    }

    QString history() const { return QDir(program).filePath(QStringLiteral("history")); }
    QString userHistory() const { return QDir(user).filePath(QStringLiteral("history")); }
    static QString thumbOf(const QString& folder, const QString& name) {
        return QDir(folder).filePath(QStringLiteral("thumbs/") + name);
    }

    /// Adds a shot and waits for its thumbnail; fails the test when the addition fails.
    QString add(const QByteArray& bytes) {
        Result<QString> name = store->AddHistoryShot(base64Of(bytes));
        EXPECT_TRUE(name.ok()) << name.error().text().toStdString();
        store->waitForThumbnails();
        return name.ok() ? name.value() : QString();
    }

    QList<HistoryShot> list() {
        Result<QList<HistoryShot>> shots = store->ListHistoryShots();
        EXPECT_TRUE(shots.ok()) << shots.error().text().toStdString();
        return shots.ok() ? shots.value() : QList<HistoryShot>();
    }

    static QStringList filesOf(const QList<HistoryShot>& shots) {
        QStringList names;
        for (const HistoryShot& s : shots) names.append(s.file);
        return names;
    }
};

}  // namespace quorvane::testing
