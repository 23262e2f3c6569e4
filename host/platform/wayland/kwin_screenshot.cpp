#include "platform/wayland/kwin_screenshot.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QElapsedTimer>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <thread>
#include <unistd.h>

namespace quorvane::platform::wayland {
namespace {

const QString kService = QStringLiteral("org.kde.KWin");
const QString kPath = QStringLiteral("/org/kde/KWin/ScreenShot2");
const QString kInterface = QStringLiteral("org.kde.KWin.ScreenShot2");
const QString kNotAuthorized = QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized");

// A picture's side beyond which KWin's answer is not believed (well past 8K on many outputs).
constexpr qint64 kLongestSide = 1 << 15;

struct Fd {
    int fd = -1;
    ~Fd() { reset(); }
    void reset() {
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

/// Everything written to `fd` until its writers close it, at most `limit` bytes, giving up at
/// `deadline` ms of `clock`; false when it gave up or reading failed.
bool readAll(int fd, qint64 limit, const QElapsedTimer& clock, qint64 deadline, QByteArray& out) {
    char chunk[1 << 16];
    for (;;) {
        const qint64 left = deadline - clock.elapsed();
        if (left <= 0) return false;
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        if (out.size() + n > limit) return false;
        out.append(chunk, n);
    }
}

PortalAnswer ended(PortalAnswer::Kind kind, const QString& detail = {}) {
    PortalAnswer a;
    a.kind = kind;
    a.detail = detail;
    return a;
}

qint64 number(const QVariantMap& results, const char* key, bool& ok) {
    const QVariant v = results.value(QString::fromLatin1(key));
    bool converted = false;
    const qint64 n = v.toLongLong(&converted);
    ok = ok && v.isValid() && converted;
    return n;
}

}  // namespace

bool kwinScreenshotOffered(int timeoutMs) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) return false;
    QDBusMessage ask = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << kInterface << QStringLiteral("Version");
    return bus.call(ask, QDBus::Block, timeoutMs).type() == QDBusMessage::ReplyMessage;
}

Result<QImage> kwinPicture(const QByteArray& data, const QVariantMap& results) {
    const QString type = results.value(QStringLiteral("type")).toString();
    if (type != QLatin1String("raw")) return Error(QStringLiteral("KWin sent a picture of type \"%1\"").arg(type));
    bool ok = true;
    const qint64 width = number(results, "width", ok), height = number(results, "height", ok);
    const qint64 stride = number(results, "stride", ok), format = number(results, "format", ok);
    if (!ok) return Error(QStringLiteral("KWin's answer lacks the picture's size or format"));
    if (width <= 0 || height <= 0 || width > kLongestSide || height > kLongestSide)
        return Error(QStringLiteral("KWin sent a picture of %1×%2").arg(width).arg(height));
    // Every format KWin sends has four bytes a pixel; rows may be padded.
    QImage::Format qtFormat;
    switch (format) {
        case QImage::Format_RGB32:
        case QImage::Format_ARGB32:
        case QImage::Format_ARGB32_Premultiplied:
        case QImage::Format_RGBX8888:
        case QImage::Format_RGBA8888:
        case QImage::Format_RGBA8888_Premultiplied: qtFormat = QImage::Format(format); break;
        default: return Error(QStringLiteral("KWin sent pixels in format %1").arg(format));
    }
    if (stride < width * 4 || stride > width * 4 + 4096)
        return Error(QStringLiteral("KWin sent rows of %1 bytes for %2 pixels").arg(stride).arg(width));
    if (data.size() < stride * height)
        return Error(QStringLiteral("KWin sent %1 bytes of a %2×%3 picture").arg(data.size()).arg(width).arg(height));
    QImage image(int(width), int(height), qtFormat);
    if (image.isNull()) return Error(QStringLiteral("no memory for a %1×%2 picture").arg(width).arg(height));
    for (qint64 y = 0; y < height; ++y)
        std::memcpy(image.scanLine(int(y)), data.constData() + y * stride, std::size_t(width) * 4);
    return image;
}

PortalAnswer kwinWorkspaceShot(int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return ended(PortalAnswer::Kind::Failed, QStringLiteral("no pipe for KWin's pixels"));
    Fd readEnd{ends[0]}, writeEnd{ends[1]};

    // KWin writes after it has answered, from a thread of its own; reading alongside the
    // call keeps a picture larger than the pipe from ever waiting on us.
    QByteArray data;
    bool complete = false;
    std::thread reader([&] { complete = readAll(readEnd.fd, qint64(1) << 31, clock, timeoutMs, data); });

    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CaptureWorkspace"));
    call << QVariantMap{{QStringLiteral("include-cursor"), false}, {QStringLiteral("native-resolution"), true}}
         << QVariant::fromValue(QDBusUnixFileDescriptor(writeEnd.fd));
    // The message holds a copy of the write end; ours goes now, so the reader sees the end of
    // the pixels once KWin closes its copy.
    writeEnd.reset();
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, timeoutMs);
    call = QDBusMessage();
    if (reply.type() != QDBusMessage::ReplyMessage) {
        // Without an answer nobody writes: the reader ends at the deadline, or at once when
        // KWin has dropped its copy of the pipe.
        reader.join();
        if (reply.errorName() == kNotAuthorized) return ended(PortalAnswer::Kind::Refused);
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NoReply")) {
            PortalAnswer silent = ended(PortalAnswer::Kind::Unanswered);
            silent.waitedMs = timeoutMs;
            return silent;
        }
        return ended(PortalAnswer::Kind::Failed, QStringLiteral("KWin: ") + reply.errorMessage());
    }
    reader.join();
    if (!complete) return ended(PortalAnswer::Kind::Failed, QStringLiteral("KWin's pixels did not arrive in time"));
    const QList<QVariant> args = reply.arguments();
    const QVariantMap results = args.isEmpty() ? QVariantMap() : qdbus_cast<QVariantMap>(args.first());
    Result<QImage> picture = kwinPicture(data, results);
    if (!picture.ok()) return ended(PortalAnswer::Kind::Failed, picture.error().text());
    PortalAnswer answer;
    answer.kind = PortalAnswer::Kind::Picture;
    answer.image = std::move(picture).value();
    return answer;
}

}  // namespace quorvane::platform::wayland
