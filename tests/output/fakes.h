#pragma once
// A save dialog, a clipboard and folders the output tests script and inspect.
#include "platform/clipboard.h"
#include "platform/paths.h"
#include "image/base64.h"
#include "platform/save_dialog.h"

#include <QByteArray>
#include <QString>
#include <QFile>

#include <csignal>
#include <optional>
#include <sys/resource.h>
#include <vector>

namespace quorvane::testing {

/// The base64 text the page would send for `bytes`.
inline QString base64(const QByteArray& bytes) {
    const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
    return QString::fromStdString(image::base64Encode({data, static_cast<std::size_t>(bytes.size())}));
}

class FakeSaveDialog : public platform::SaveDialog {
public:
    Result<QString> answer = QString();  // what the "user" picks
    std::vector<platform::SaveDialogOptions> shown;

    Result<QString> choosePath(const platform::SaveDialogOptions& options) override {
        shown.push_back(options);
        return answer;
    }
};

class FakeClipboard : public platform::Clipboard {
public:
    std::optional<Error> refuse;  // put fails with this
    bool keepsOwnership = true;   // false: another program takes the clipboard at once
    std::vector<platform::ClipboardFormats> entries;

    Status put(const platform::ClipboardFormats& formats) override {
        if (refuse) return *refuse;
        entries.push_back(formats);
        return {};
    }
    bool owns() override { return !entries.empty() && keepsOwnership; }
};

class FakePaths : public platform::Paths {
public:
    Result<QString> temp = Error(QStringLiteral("unset"));

    QString executableFolder() const override { return {}; }
    QString configFolder() const override { return {}; }
    QString autostartFolder() const override { return {}; }
    QString dataFolder() const override { return {}; }
    Result<QString> privateTempFolder() override { return temp; }
};

inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(bytes);
}

/// While alive, this process cannot make a file longer than `bytes`: a write past it fails
/// (EFBIG) half way, the way a full disk would.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved_;
        small.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    struct rlimit saved_ {};
    void (*previous_)(int) = nullptr;
};

}  // namespace quorvane::testing
