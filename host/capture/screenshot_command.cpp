#include "capture/screenshot_command.h"

#include <QCoreApplication>

#include <optional>

#include "capture/capture.h"
#include "platform/display.h"
#include "platform/pending_file.h"
#include "platform/regular_file.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvane {
namespace {

using platform::ScreenRect;

QString displayCount(qsizetype n) {
    if (n == 1) return QStringLiteral("there is 1 display (0)");
    return QStringLiteral("there are %1 displays (0..%2)").arg(n).arg(n - 1);
}

// For what is not a regular file (a terminal, a pipe, /dev/null): there is no file to
// replace, and renaming over the entry would put a file where the device was.
Status writeInPlace(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return systemError(errno);
    if (Status written = platform::writeAll(fd, bytes); !written.ok()) {
        ::close(fd);
        return written;
    }
    if (::close(fd) != 0) return systemError(errno);
    return {};
}

Status writeFile(const QString& path, const QByteArray& bytes) {
    if (QFileInfo(path).fileName().isEmpty()) return Error(QStringLiteral("no file name in %1").arg(path));
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode)) return systemError(EISDIR);
        if (!S_ISREG(st.st_mode)) return writeInPlace(QFile::encodeName(path), bytes);
    }
    // Through any links to the file they name, so a link stays a link; a new name as given.
    const QFileInfo given(path);
    const QString canonical = given.canonicalFilePath();
    const QFileInfo target(canonical.isEmpty() ? given.absoluteFilePath() : canonical);
    // Not durable: like any program writing a file, the bytes reach the disk when the system
    // writes them back. Readers still never see a part: the name changes in one step.
    Result<platform::PendingFile> pending = platform::PendingFile::write(target.absolutePath(), bytes, false);
    if (!pending.ok()) return pending.error();
    return pending.value().replace(target.absoluteFilePath());
}

Status writeStream(std::FILE* out, const std::vector<std::uint8_t>& png) {
    if (std::fwrite(png.data(), 1, png.size(), out) != png.size() || std::fflush(out) != 0) {
        const int code = errno;
        return code ? systemError(code) : Error(QStringLiteral("short write"));
    }
    return {};
}

int fail(std::FILE* err, const Error& error) {
    QString text = error.text();
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    std::fprintf(err, "Error: %s\n", text.toLocal8Bit().constData());
    std::fflush(err);
    return 1;
}

}  // namespace

Result<std::vector<std::uint8_t>> screenshotPng(platform::ScreenSource& screen, std::optional<int> display) {
    const std::vector<ScreenRect> displays = screen.displays();
    const qsizetype n = static_cast<qsizetype>(displays.size());
    if (n == 0) return Error(QStringLiteral("no displays found"));
    if (!display) return capturePng(screen, boundingRect(displays));
    if (*display < 0 || *display >= n)
        return Error(QStringLiteral("no display %1: %2").arg(*display).arg(displayCount(n)));
    return capturePng(screen, displays[static_cast<std::size_t>(*display)]);
}

Status writeScreenshot(const std::vector<std::uint8_t>& png, const QString& output, std::FILE* out) {
    if (output == QLatin1String("-")) {
        errno = 0;
        if (Status written = writeStream(out, png); !written.ok())
            return Error::wrap(QStringLiteral("write standard output failed"), written.error());
        return {};
    }
    // The encoder's bytes as they are: the file is written from them without a copy.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(png.data()),
                                                     static_cast<qsizetype>(png.size()));
    if (Status written = writeFile(output, bytes); !written.ok())
        return Error::wrap(QStringLiteral("write %1 failed").arg(output), written.error());
    return {};
}

int runScreenshotCommand(const ScreenshotRequest& request, platform::ScreenSource& screen, std::FILE* out,
                         std::FILE* err) {
    Result<std::vector<std::uint8_t>> png = screenshotPng(screen, request.display);
    if (!png.ok()) return fail(err, png.error());
    if (Status written = writeScreenshot(png.value(), request.output, out); !written.ok())
        return fail(err, written.error());
    return 0;
}

int runScreenshotCommand(const ScreenshotRequest& request, std::FILE* out, std::FILE* err) {
    // Without a server the screen source would only find no displays; this names the cause.
    if (Status reachable = platform::checkDisplay(); !reachable.ok()) return fail(err, reachable.error());
    // A desktop that lets programs read the screen only through its portal answers over the
    // session bus, which Qt reaches through an application object (no window, no GUI).
    std::optional<QCoreApplication> core;
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "quorvane";
        static char* argv[] = {name, nullptr};
        core.emplace(argc, argv);
    }
    const std::unique_ptr<platform::ScreenSource> screen = platform::makeScreenSource(platform::CaptureUse::Once);
    return runScreenshotCommand(request, *screen, out, err);
}

}  // namespace quorvane
