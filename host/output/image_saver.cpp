#include "output/image_saver.h"

#include "base/token.h"
#include "image/base64.h"
#include "shell/shell_link.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>

#include <filesystem>
#include <string_view>
#include <system_error>
#include <utility>

namespace quorvane {

platform::SaveDialogOptions ImageSaver::dialogOptions(const QString& suggestedName) {
    platform::SaveDialogOptions o;
    o.title = QStringLiteral("Сохранить скриншот");
    o.fileName = suggestedName.isEmpty() ? QStringLiteral("screenshot.png") : suggestedName;
    // One filter for every format the page writes; its first pattern gives the suffix a name
    // typed without one gets.
    o.filterName = QStringLiteral("Images");
    o.filterGlob = QStringLiteral("*.png *.jpg *.jpeg *.webp");
    o.defaultExtension = QStringLiteral("png");
    return o;
}

Result<QString> ImageSaver::choosePath(const QString& suggestedName) {
    if (!shell_.get()) return Error(QStringLiteral("runtime context not initialized"));
    Result<QString> chosen = dialog_.choosePath(dialogOptions(suggestedName));
    if (!chosen.ok()) return Error::wrap(QStringLiteral("save dialog failed"), chosen.error());
    return chosen;
}

Result<QString> ImageSaver::SaveImage(QString imageBase64, QString suggestedName) {
    Result<QString> chosen = choosePath(suggestedName);
    if (!chosen.ok() || chosen.value().isEmpty()) return chosen;
    return writeFile(chosen.value(), std::move(imageBase64));
}

Result<QString> ImageSaver::ChooseSaveFile(QString suggestedName) {
    Result<QString> chosen = choosePath(suggestedName);
    if (!chosen.ok() || chosen.value().isEmpty()) return chosen;
    const QString ticket = tokens::random();
    std::lock_guard lock(mutex_);
    const Clock::time_point now = now_();
    tokens::dropExpired(chosen_, now, kTicketLife);
    chosen_[ticket] = Chosen{chosen.value(), now};
    return ticket;
}

Result<QString> ImageSaver::WriteSaveFile(QString ticket, QString imageBase64) {
    QString path;
    {
        std::lock_guard lock(mutex_);
        tokens::dropExpired(chosen_, now_(), kTicketLife);
        const auto it = chosen_.find(ticket);
        if (it == chosen_.end()) return Error(QStringLiteral("no file was chosen for this save (the ticket is unknown, used or expired)"));
        path = it->second.path;
        chosen_.erase(it);
    }
    return writeFile(path, std::move(imageBase64));
}

Result<QString> ImageSaver::writeFile(const QString& path, QString imageBase64) {
    // The text is only needed as bytes; drop it as soon as it is decoded (it can be large).
    const QByteArray text = std::exchange(imageBase64, QString()).toLatin1();
    image::Base64Decoded decoded = image::base64DecodeStrict(std::string_view(text.constData(), text.size()));
    if (!decoded.ok()) return Error::wrap(QStringLiteral("decode image failed"), QString::fromStdString(decoded.error));

    // A folder typed in the dialog that does not exist yet is made, with its parents.
    const std::filesystem::path folder(QFile::encodeName(QFileInfo(path).absolutePath()).toStdString());
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec) return Error::wrap(QStringLiteral("create directory failed"), QString::fromLocal8Bit(ec.message()));

    // Written beside the target and renamed over it on commit: an earlier file of that name
    // stays whole until the new one is complete.
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Error::wrap(QStringLiteral("write file failed"), file.errorString());
    // A new file is readable by all, whatever the umask; a replaced one keeps its own mode.
    if (isNew)
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                            QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto* bytes = reinterpret_cast<const char*>(decoded.bytes.data());
    const qint64 size = static_cast<qint64>(decoded.bytes.size());
    if (file.write(bytes, size) != size || !file.commit())
        return Error::wrap(QStringLiteral("write file failed"), file.errorString());
    return path;
}

}  // namespace quorvane
